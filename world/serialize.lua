-- Lua text that restores values exactly: the data of objects, PARSE_ERROR,
-- the game state. Strings are quoted with every bracket, quote, backslash and
-- control byte escaped, so the text reads back the same inside any long
-- bracket and under both the 5.0 and the 5.1 lexer. Tables are written in
-- place the first time they are met; a table met again (shared, or a cycle)
-- is assigned after the statement through the path where it was written.
-- World objects are written by their uid. Functions, userdata and tables
-- used as keys cannot be written and are left out.

-- An empty table with room set aside for n list entries and m other keys,
-- so that filling it costs no rehashing. The builder and the player offer
-- it; under a stock lua5.1 a plain table does the same, only slower.
local table_with_room = rawget (_G, "table_with_room") or function () return {} end

local reserved = {}
for _, word in ipairs {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
                       "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"} do
  reserved [word] = true
end

-- What is_lua_name said of each string asked, as a save asks it of every uid.
local lua_names = {}

function is_lua_name (s)
  if type (s) ~= "string" then return false end
  local known = lua_names [s]
  if known == nil then
    known = string.find (s, "^[A-Za-z_][A-Za-z0-9_]*$") ~= nil and not reserved [s]
    lua_names [s] = known
  end
  return known
end

local escapes = {["\""] = "\\\"", ["\\"] = "\\\\", ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t"}

local function escape_byte (c)
  return escapes [c] or string.format ("\\%03d", string.byte (c))
end

function lua_quote (s)
  return "\"" .. string.gsub (s, "[%c\"\\%[%]]", escape_byte) .. "\""
end

function lua_number (n)
  if n ~= n then return "0/0" end
  if n == 1/0 then return "1/0" end
  if n == -1/0 then return "-1/0" end
  local text = string.format ("%.14g", n)
  if tonumber (text) ~= n then text = string.format ("%.17g", n) end
  return text
end

-- o is an object that the global named by its uid holds.
local function named (o)
  return is_object (o) and _G [o.uid] == o
end

-- The expression that names object o: its global, when that holds o.
function object_expression (o)
  if not named (o) then return nil end
  if is_lua_name (o.uid) then return o.uid end
  return "_G [" .. lua_quote (o.uid) .. "]"
end

-- A writer collects lines; accepts (o) says whether object o may be written
-- as a reference (nil: any object that its global holds). seen holds each
-- table written, with the path where it was written, or with the object
-- whose empty data it is: that path is made only if something refers to it.
-- left_out (path, v, what), when given, hears of each value (what is
-- "value") or key (what is "key") at path that cannot be written. room,
-- when given, is about how many tables seen will come to hold.
function new_writer (accepts, left_out, room)
  return {lines = {}, seen = table_with_room (0, room or 0), later = {},
    accepts = accepts or function () return true end, left_out = left_out}
end

-- A left_out for the author: each value that a file will not hold is named
-- in red, so that what the builder shows and what it writes do not differ
-- unseen.
function report_left_out (path, v, what)
  local why
  if what == "key" then
    why = "ключ типа " .. type (v) .. " не записывается"
  elseif is_object (v) then
    why = "объект " .. tostring (v.uid) .. " удалён или не входит в мир, ссылка на него не записывается"
  else
    why = "значение типа " .. type (v) .. " не записывается"
  end
  error_print ("Не сохранено " .. path .. ": " .. why)
end

-- The literal of a scalar or an object, or nil when v is none of those.
local function scalar (w, v)
  local kind = type (v)
  if kind == "string" then return lua_quote (v) end
  if kind == "number" then return lua_number (v) end
  if kind == "boolean" then return tostring (v) end
  if is_object (v) and w.accepts (v) then return object_expression (v) end
  return nil
end

-- Key text in a constructor and the path suffix that reaches it.
local function key_parts (w, k)
  if is_lua_name (k) then return k, "." .. k end
  if type (k) == "table" and not is_object (k) then return nil end
  local text = scalar (w, k)
  if text == nil or text == "0/0" then return nil end
  return "[" .. text .. "]", " [" .. text .. "]"
end

-- Keys in a fixed order: numbers, then strings, then the rest by text.
local key_order = {number = 1, string = 2, boolean = 3}
local function sorted_keys (t)
  local keys = {}
  for k in pairs (t) do table.insert (keys, k) end
  table.sort (keys, function (a, b)
    local ra, rb = key_order [type (a)] or 4, key_order [type (b)] or 4
    if ra ~= rb then return ra < rb end
    if ra <= 2 then return a < b end
    return tostring (a) < tostring (b)
  end)
  return keys
end

-- The deepest nesting of tables that a written text holds: deeper data is
-- refused rather than written, as its indentation alone would fill memory.
DATA_DEPTH = 500

-- Appends the lines of v, the first starting with prefix and the last ending
-- with suffix; false when v cannot be written in place.
local function emit (w, v, path, indent, prefix, suffix)
  local text = scalar (w, v)
  if text then
    table.insert (w.lines, indent .. prefix .. text .. suffix)
    return true
  end
  if type (v) ~= "table" or is_object (v) then
    if w.left_out then w.left_out (path, v, "value") end
    return false
  end
  local known = w.seen [v]
  if known then
    if type (known) ~= "string" then known = object_expression (known) .. ".data" end
    table.insert (w.later, path .. " = " .. known)
    return false
  end
  if string.len (indent) >= 2 * DATA_DEPTH then
    -- The path holds every step down; its start says where.
    local start = string.gsub (path, "^([^%[]*%[[^%]]*%]).*", "%1")
    error ("данные " .. start .. " … вложены глубже " .. DATA_DEPTH .. " уровней", 0)
  end
  w.seen [v] = path
  local keys = sorted_keys (v)
  if table.getn (keys) == 0 then
    table.insert (w.lines, indent .. prefix .. "{}" .. suffix)
    return true
  end
  table.insert (w.lines, indent .. prefix .. "{")
  for i = 1, table.getn (keys) do
    local key_text, key_path = key_parts (w, keys [i])
    if key_text then
      emit (w, v [keys [i]], path .. key_path, indent .. "  ", key_text .. " = ", ",")
    elseif w.left_out then
      w.left_out (path, keys [i], "key")
    end
  end
  table.insert (w.lines, indent .. "}" .. suffix)
  return true
end

-- One statement "target = v", then the assignments of the tables met again.
function write_value (w, target, v)
  if v == nil then
    table.insert (w.lines, target .. " = nil")
  elseif not emit (w, v, target, "", target .. " = ", "") and type (v) ~= "table" then
    table.insert (w.lines, "-- " .. target .. ": " .. type (v) .. " не сохраняется")
  end
  for i = 1, table.getn (w.later) do table.insert (w.lines, w.later [i]) end
  w.later = {}
end

-- o and every object it owns, owners first, in the order of items; then
-- the same objects as a set. The builder and the player have this built in,
-- as every save lists every object; this one does the same under a stock
-- lua5.1.
if owned_tree == nil then
  function owned_tree (o)
    local list, seen, count = {o}, {[o] = true}, 1
    local getn, getmetatable, methods, type = table.getn, getmetatable, object_methods, type
    -- Lists what x owns; an object that owns nothing costs no call.
    local function list_items (x)
      local items = x.items
      if type (items) ~= "table" then return end
      for i = 1, getn (items) do
        local child = items [i]
        if type (child) == "table" and getmetatable (child) == methods and child.parent == x and not seen [child] then
          seen [child] = true
          count = count + 1
          list [count] = child
          if child.items ~= nil then list_items (child) end
        end
      end
    end
    list_items (o)
    return list, seen
  end
end

-- The data statements of the given objects, a list of objects as owned_tree
-- gives it. Those from index created on (none when it is nil) have just been
-- made by create lines: for one whose data is still an empty table, as
-- create leaves it, no statement is needed; its table is only remembered, in
-- case other data refers to it.
function write_data (w, objects, created)
  local seen, next, type = w.seen, next, type
  created = created or table.getn (objects) + 1
  for i = 1, table.getn (objects) do
    local o = objects [i]
    -- named (o), written out for an object: this runs for every object of a save
    if _G [o.uid] == o then
      local data = o.data
      if i >= created and type (data) == "table" and next (data) == nil and not seen [data] then
        seen [data] = o
      else
        write_value (w, object_expression (o) .. ".data", data)
      end
    end
  end
end

-- Writes the lines to a file, each followed by CR LF; mode "ab" appends.
-- Raises when the file cannot be opened, written or closed (a full disk).
function write_lines (file, lines, mode)
  local f = assert (io.open (file, mode))
  local written, why = f:write (lines_text (lines))
  local closed, close_why = f:close ()
  assert (written and closed, why or close_why)
end

-- The writer's lines as one text, each line followed by CR LF.
function lines_text (lines)
  if table.getn (lines) == 0 then return "" end
  return table.concat (lines, "\r\n") .. "\r\n"
end
