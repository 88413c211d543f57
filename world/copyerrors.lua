-- Run by the parse-errors window's Copy: leaves in temp the Lua text that
-- restores all of PARSE_ERROR when it is run.
local w = new_writer ()
write_value (w, "PARSE_ERROR", PARSE_ERROR)
temp = lines_text (w.lines)
