-- Writes the stand-alone game to filename: one Lua file that holds the
-- library, the vocabulary, every object of the world (names, ownership,
-- references, data, methods, catchers, constructors), PARSE_ERROR, and
-- start () as its last line. It needs nothing else on disk. The library's
-- files are read from the current directory (the program folder) and written
-- as Lua 5.1 text, so the game runs in talemill-player and under a stock
-- lua5.1 in a terminal alike.

-- The parts of the library, in the order startup.lua loads them. The
-- default PARSE_ERROR of errors.lua is left out: the game gets the current one.
local LIBRARY = {"object.lua", "serialize.lua", "game.lua", "parser.lua"}
local VOCABULARY_FILES = {"verbs.lua", "nouns.lua", "prepositions.lua"}

-- The parts of the game ---------------------------------------------------

local function read_part (file)
  local f = io.open (file, "rb")
  if not f then error ("Компиляция: не найден файл библиотеки " .. file, 0) end
  local text = f:read ("*a")
  f:close ()
  return text
end

-- Without a player the game plays in a terminal: plain styling functions,
-- output turned from CP1251 into UTF-8, phrases read from standard input
-- and turned back until its end.
local TERMINAL = [[
if setfontsize == nil then
  -- The code points of CP1251 bytes 128 to 191; 192 to 255 are 1040 to 1103.
  local UPPER = {1026, 1027, 8218, 1107, 8222, 8230, 8224, 8225, 8364, 8240, 1033, 8249, 1034, 1036, 1035, 1039,
                 1106, 8216, 8217, 8220, 8221, 8226, 8211, 8212, 0, 8482, 1113, 8250, 1114, 1116, 1115, 1119,
                 160, 1038, 1118, 1032, 164, 1168, 166, 167, 1025, 169, 1028, 171, 172, 173, 174, 1031,
                 176, 177, 1030, 1110, 1169, 181, 182, 183, 1105, 8470, 1108, 187, 1112, 1029, 1109, 1111}
  local to_utf8, to_cp1251 = {}, {}
  local function utf8_char (code)
    if code < 2048 then
      return string.char (192 + math.floor (code / 64), 128 + math.fmod (code, 64))
    end
    return string.char (224 + math.floor (code / 4096), 128 + math.fmod (math.floor (code / 64), 64),
                        128 + math.fmod (code, 64))
  end
  for byte = 128, 255 do
    local code = UPPER [byte - 127] or byte + 848
    if code > 0 then
      local c, u = string.char (byte), utf8_char (code)
      to_utf8 [c] = u
      to_cp1251 [u] = c
    end
  end
  local function from_cp1251 (text)
    return (string.gsub (text, "[\128-\255]", to_utf8))
  end
  local function to_game (text)
    return (string.gsub (text, "[\192-\247][\128-\191]*", function (u) return to_cp1251 [u] or "?" end))
  end
  local errors = 0
  local function piece (v)
    local kind = type (v)
    if kind == "string" or kind == "number" or kind == "boolean" then return tostring (v) end
    return kind
  end
  function print (...)
    local pieces = {}
    for i = 1, select ("#", ...) do pieces [i] = piece ((select (i, ...))) end
    io.write (from_cp1251 (table.concat (pieces, "\t")), "\n")
  end
  function error_print (text)
    errors = errors + 1
    if type (text) ~= "string" and type (text) ~= "number" then text = "" end
    io.write (from_cp1251 (tostring (text)), "\n")
  end
  _ALERT = error_print
  function update_items () end
  function setfontsize () end
  function setfontcolor () end
  function setfontbold () end
  function setfontitalic () end
  function setfontunderline () end
  function setcenteralign () end
  function setrightalign () end
  -- Reads phrases until the end of input; exits with 1 when the game raised an error.
  function play_in_terminal ()
    while true do
      io.stderr:write ("> ")
      local line = io.read ()
      if line == nil then break end
      line = string.gsub (line, "\r$", "")
      if string.find (line, "[^ \t]") then parse (to_game (line)) end
    end
    io.stderr:write ("\n")
    if errors > 0 then os.exit (1) end
  end
end
]]

local START = [[
if play_in_terminal then
  local start_game = start
  function start ()
    start_game ()
    play_in_terminal ()
  end
end
start ()
]]

local function add_part (lines, title, text)
  table.insert (lines, "-- " .. title)
  table.insert (lines, "do")
  table.insert (lines, portable_lua51 (text))
  table.insert (lines, "end")
end

-- The compiled game checked its vocabulary in the builder; the game only
-- looks words up.
local NO_CHECK = "function VOCABULARY:check () end"

-- The objects --------------------------------------------------------------

local function object_name (o)
  if type (o.name) == "string" then return o.name end
  return ""
end

-- One line that makes o: world is made alone, the rest by their owners.
local function creation_line (o)
  if o == world then return "world = new_object (\"world\", " .. lua_quote (object_name (o)) .. ")" end
  local line = object_expression (o.parent) .. ":create (" .. lua_quote (o.uid) .. ", " ..
               lua_quote (object_name (o)) .. ")"
  if is_lua_name (o.uid) then line = o.uid .. " = " .. line end
  return line
end

-- The objects of the game: world and what it owns, those its global names.
local function game_objects ()
  local objects, in_game = {}, {}
  local tree = owned_tree (world)
  for i = 1, table.getn (tree) do
    local o = tree [i]
    if not object_expression (o) then
      error_print ("Компиляция: объект " .. tostring (o.uid) .. " не записан: его имя занято другим значением")
    elseif o ~= world and not in_game [o.parent] then
      error_print ("Компиляция: объект " .. tostring (o.uid) .. " не записан: не записан его владелец")
    else
      table.insert (objects, o)
      in_game [o] = true
    end
  end
  return objects, in_game
end

-- items of every holder of a reference, in order, and the holders of each
-- referenced object.
local function reference_lines (lines, objects, in_game)
  local holders = {}
  for i = 1, table.getn (objects) do
    local h, entries, referenced = objects [i], {}, false
    for j = 1, h:count () do
      local x = h.items [j]
      if in_game [x] then
        table.insert (entries, object_expression (x))
        if x.parent ~= h then
          referenced = true
          if not holders [x] then
            holders [x] = {}
            table.insert (holders, x)
          end
          table.insert (holders [x], "[" .. object_expression (h) .. "] = true")
        end
      end
    end
    if referenced then
      table.insert (lines, object_expression (h) .. ".items = {" .. table.concat (entries, ", ") .. "}")
    end
  end
  for i = 1, table.getn (holders) do
    local x = holders [i]
    table.insert (lines, object_expression (x) .. ".parents = {" .. table.concat (holders [x], ", ") .. "}")
  end
end

-- The methods, catcher and constructor of o from its ide_data, as the
-- method editor defines them. A source that does not compile is reported
-- and left out.
local function method_lines (lines, o)
  local keys = source_keys (o)
  for i = 1, table.getn (keys) do
    local text = method_text (o.uid, keys [i], o.ide_data [keys [i]])
    local chunk, message = loadstring (text)
    if chunk then
      table.insert (lines, portable_lua51 (text))
    else
      error_print ("Компиляция: объект " .. tostring (o.uid) .. ", свойство " .. keys [i] .. ": " ..
                   tostring (message))
    end
  end
end

local function world_lines (lines)
  local objects, in_game = game_objects ()
  table.insert (lines, "-- The world")
  for i = 1, table.getn (objects) do table.insert (lines, creation_line (objects [i])) end
  reference_lines (lines, objects, in_game)
  local w = new_writer (function (o) return in_game [o] end, report_left_out)
  write_data (w, objects)
  write_value (w, "PARSE_ERROR", PARSE_ERROR)
  for i = 1, table.getn (w.lines) do table.insert (lines, w.lines [i]) end
  for i = 1, table.getn (objects) do method_lines (lines, objects [i]) end
end

-- The whole game ------------------------------------------------------------

-- How every compiled game begins.
local GAME_HEAD = "-- A Talemill game"

local function game_lines ()
  local lines = {GAME_HEAD .. ": run it in talemill-player, or in a terminal with lua5.1 " ..
                 string.gsub (filename, "^.*[/\\]", "")}
  table.insert (lines, TERMINAL)
  for i = 1, table.getn (LIBRARY) do add_part (lines, LIBRARY [i], read_part (LIBRARY [i])) end
  table.insert (lines, NO_CHECK)
  for i = 1, table.getn (VOCABULARY_FILES) do
    add_part (lines, VOCABULARY_FILES [i], read_part (VOCABULARY_FILES [i]))
  end
  world_lines (lines)
  table.insert (lines, START)
  return lines
end

-- Every line break of the text becomes CR LF.
local function crlf_lines (lines)
  local text = string.gsub (table.concat (lines, "\n"), "\r\n?", "\n")
  text = string.gsub (text, "\n+$", "")
  return {(string.gsub (text, "\n", "\r\n"))}
end

-- A file that is already there is replaced only when it is a game compiled
-- before: a project named like a world script (game.tlm in the program
-- folder) must not overwrite the library, nor any other file of the author's.
local function refuse_to_overwrite (file)
  local f = io.open (file, "rb")
  if not f then return end
  local head = f:read (string.len (GAME_HEAD))
  f:close ()
  if head ~= nil and head ~= GAME_HEAD then -- an empty file holds nothing to lose
    error ("Компиляция остановлена: " .. file .. " не файл игры, он не перезаписан. " ..
           "Сохраните проект под другим именем.", 0)
  end
end

refuse_to_overwrite (filename)
write_lines (filename, crlf_lines (game_lines ()), "wb")
