-- The methods of objects from their ide_data sources, as the method editor
-- defines them. Used by postload.lua and compile.lua in the builder; a
-- compiled game does not carry it.

-- The text the method editor runs for one property of the object uid, as
-- pieces: its first line, the source and its last line. The first line is
-- left in pieces too, so that building thousands of methods makes no new
-- strings in Lua (load_all joins them).
local function method_pieces (uid, key, source)
  if key == "constructor" then
    return {"function ", uid, ":constructor ()\n", source, "\nend"}
  end
  if key == "hooks" then
    return {uid, ".hooks = nil; ", uid, ":add (function (event)\n", source, "\nend)"}
  end
  return {"function ", uid, ":", key, "(event)\n", source, "\nend"}
end

function method_text (uid, key, source)
  return table.concat (method_pieces (uid, key, source))
end

-- The keys of o.ide_data that hold a source, in order.
function source_keys (o)
  local keys, count = {}, 0
  if type (o.ide_data) ~= "table" then return keys end
  for key, source in pairs (o.ide_data) do
    local kind = type (source)
    if type (key) == "string" and (kind == "string" or kind == "number") then
      count = count + 1
      keys [count] = key
    end
  end
  if count > 1 then table.sort (keys) end
  return keys
end

-- Compiles every source of the ide_data of the given objects into them, all
-- compiled at once (load_all spreads that over the processor's cores), then
-- defined in order. A source that fails is reported with error_print; the
-- others are still built.
function build_methods (objects)
  local owners, keys, texts, count = {}, {}, {}, 0
  for i = 1, table.getn (objects) do
    local o = objects [i]
    local own = source_keys (o)
    for j = 1, table.getn (own) do
      count = count + 1
      owners [count], keys [count] = o, own [j]
      texts [count] = method_pieces (o.uid, own [j], o.ide_data [own [j]])
    end
  end
  local chunks = load_all (texts)
  for i = 1, table.getn (chunks) do
    local ok, message = type (chunks [i]) == "function", chunks [i]
    if ok then ok, message = pcall (chunks [i]) end
    if not ok then
      error_print ("Объект " .. tostring (owners [i].uid) .. ", свойство " .. keys [i] .. ": " .. tostring (message))
    end
  end
end
