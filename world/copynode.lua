-- Run by Copy with temp = the copied object. Writes temp.lua: the data of
-- temp and of every object it owns, which the builder appends to the copied
-- create lines, so that the pasted objects get their data too.
local w = new_writer ()
write_data (w, (owned_tree (temp)))
write_lines ("temp.lua", w.lines, "wb")
