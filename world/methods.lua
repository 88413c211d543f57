-- The methods of objects from their ide_data sources, as the method editor
-- defines them. Used by postload.lua and compile.lua in the builder; a
-- compiled game does not carry it. The builder gives method_text (uid, key,
-- source), the text the method editor runs, and define_methods.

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

-- Defines every method of the given objects from their ide_data, all
-- compiled at once (define_methods spreads that over the processor's
-- cores). A source that fails is reported with error_print; the others are
-- still built.
function build_methods (objects)
  local failures = define_methods (objects)
  for i = 1, table.getn (failures) do
    local f = failures [i]
    error_print ("Объект " .. tostring (f [1]) .. ", свойство " .. f [2] .. ": " .. tostring (f [3]))
  end
end
