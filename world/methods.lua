-- The methods of objects from their ide_data sources, as the method editor
-- defines them. Used by postload.lua and compile.lua in the builder; a
-- compiled game does not carry it. The builder gives method_text (uid, key,
-- source), the text the method editor runs, source_keys (o), the keys of
-- o.ide_data that hold a source in the order they are defined, and
-- define_methods.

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
