-- Run after a project or a pasted subtree has run, and after a property has
-- been copied: rebuilds the methods of every object from its ide_data.
local objects = all_objects ()
for i = 1, table.getn (objects) do
  if object_expression (objects [i]) then build_methods (objects [i]) end
end
