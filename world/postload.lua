-- Run after a project or a pasted subtree has run, and after a property has
-- been copied: rebuilds the methods of every object from its ide_data.
local objects, named = all_objects (), {}
for i = 1, table.getn (objects) do
  if object_expression (objects [i]) then table.insert (named, objects [i]) end
end
build_methods (named)
