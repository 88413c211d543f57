-- Run by Save right after the builder has written the project file named by
-- filename. Appends what the builder does not write: the data of world and
-- of every object it owns, and PARSE_ERROR.
local objects, in_project = owned_tree (world)
-- The project's create lines make every object but world, the first,
-- afresh; the writer remembers the empty data of each.
local w = new_writer (function (o) return in_project [o] end, report_left_out, table.getn (objects))
write_data (w, objects, 2)
write_value (w, "PARSE_ERROR", PARSE_ERROR)
write_lines (filename, w.lines, "ab")
