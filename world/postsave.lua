-- Run by Save right after the builder has written the project file named by
-- filename. Appends what the builder does not write: the data of world and
-- of every object it owns, and PARSE_ERROR.
local objects = owned_tree (world)
local in_project = {}
for i = 1, table.getn (objects) do in_project [objects [i]] = true end

local w = new_writer (function (o) return in_project [o] end)
write_data (w, objects)
write_value (w, "PARSE_ERROR", PARSE_ERROR)
write_lines (filename, w.lines, "ab")
