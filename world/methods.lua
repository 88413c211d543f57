-- The methods of objects from their ide_data sources, as the method editor
-- defines them. Used by postload.lua and compile.lua in the builder; a
-- compiled game does not carry it.

-- The text the method editor runs for one property of the object uid, as
-- its first line, the source and its last line.
local function method_pieces (uid, key, source)
  if key == "constructor" then
    return {"function " .. uid .. ":constructor ()\n", source, "\nend"}
  end
  if key == "hooks" then
    return {uid .. ".hooks = nil; " .. uid .. ":add (function (event)\n", source, "\nend)"}
  end
  return {"function " .. uid .. ":" .. key .. "(event)\n", source, "\nend"}
end

function method_text (uid, key, source)
  return table.concat (method_pieces (uid, key, source))
end

-- Compiles method_text piece by piece, under the name loadstring would give
-- it. Joined in Lua, thousands of such texts would differ only in their
-- first bytes, which Lua's string hash skips: each join would then search a
-- long chain of equal-looking strings.
local function load_method (uid, key, source)
  local pieces, i = method_pieces (uid, key, source), 0
  return load_lua50 (function () i = i + 1; return pieces [i] end, pieces [1])
end

-- Compiles every source of o.ide_data into o. A source that fails is
-- reported with error_print; the others are still built.
function build_methods (o)
  if type (o.ide_data) ~= "table" then return end
  local keys = {}
  for key, source in pairs (o.ide_data) do
    local kind = type (source)
    if type (key) == "string" and (kind == "string" or kind == "number") then table.insert (keys, key) end
  end
  table.sort (keys)
  for i = 1, table.getn (keys) do
    local key = keys [i]
    local chunk, message = load_method (o.uid, key, o.ide_data [key])
    local ok = chunk ~= nil
    if ok then ok, message = pcall (chunk) end
    if not ok then
      error_print ("Объект " .. tostring (o.uid) .. ", свойство " .. key .. ": " .. tostring (message))
    end
  end
end
