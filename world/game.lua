-- The running game: styling of the output, start (), save (file), load (file).

-- Styling of what is printed next. The builder's console has no styles, so
-- they do nothing here; the player defines its own before loading a game.
local function no_style () end
for _, name in ipairs {"setfontsize", "setfontcolor", "setfontbold", "setfontitalic", "setfontunderline",
                       "setcenteralign", "setrightalign"} do
  if _G [name] == nil then _G [name] = no_style end
end

-- Runs f (...) protected; an error is reported with error_print.
local function run_reported (what, f, a, b)
  local ok, message = pcall (f, a, b)
  if not ok then error_print (what .. ": " .. tostring (message)) end
  return ok
end

-- Runs verb on target as an action of the parser does: the catchers from
-- world down to target see the event first (false from one stops it), then
-- the first of target, its owner, ... that has a method for verb runs it.
function perform (verb, target)
  local chain, guard, x = {}, {}, target
  while is_object (x) and not guard [x] do
    guard [x] = true
    table.insert (chain, 1, x)
    x = x.parent
  end
  local event = {verb = verb, objects = {}, target = target, all = false}
  for i = 1, table.getn (chain) do
    local hooks = rawget (chain [i], "hooks")
    if type (hooks) == "function" then
      local ok, result = pcall (hooks, event)
      if not ok then
        error_print (tostring (chain [i].uid) .. ".hooks: " .. tostring (result))
        return
      end
      if result == false then return end
    end
  end
  for i = table.getn (chain), 1, -1 do
    local method = rawget (chain [i], verb)
    if type (method) == "function" then
      run_reported (tostring (chain [i].uid) .. ":" .. verb, method, chain [i], event)
      return
    end
  end
end

-- Runs every constructor, owners before what they hold, then looks around
-- the player's location.
function start ()
  local objects = owned_tree (world)
  for i = 1, table.getn (objects) do
    local o = objects [i]
    run_reported (tostring (o.uid) .. ":constructor", o.constructor, o)
  end
  if is_object (player) and is_object (player.parent) then perform ("look", player.parent) end
end

-- The game state ---------------------------------------------------------

-- The system's words for the usual failures of a file, in the game's language.
local system_reasons = {
  ["No such file or directory"] = "нет такого файла или папки",
  ["Permission denied"] = "нет прав на доступ",
  ["Is a directory"] = "это папка, а не файл",
  ["Not a directory"] = "часть пути — не папка",
  ["No space left on device"] = "на диске нет места",
  ["Read-only file system"] = "диск открыт только для чтения",
  ["File name too long"] = "слишком длинное имя",
  ["File too large"] = "файл слишком велик",
}

-- Why io.open, a write or os.rename failed: its message without the file's
-- name that begins it, in Russian when the system's words are known.
local function failure_reason (message, name)
  message = tostring (message)
  local prefix = name .. ": "
  local n = string.len (prefix)
  if string.sub (message, 1, n) == prefix then message = string.sub (message, n + 1) end
  return system_reasons [message] or message
end

-- A name beside file that no file has: file .. ".new", or with a number.
-- Renaming a name to itself tells whether something bears it, and unlike
-- opening it never waits on a pipe.
local function unused_name (file)
  for k = 0, 99 do
    local name = file .. ".new" .. (k > 0 and k or "")
    if not os.rename (name, name) then return name end
  end
  return nil
end

-- Writes text to file whole or not at all: to a new file beside it first,
-- renamed over file at the end, so a write that fails leaves the old file as
-- it was and nothing behind. True, or nil and why.
local function write_whole (file, text)
  local new = unused_name (file)
  if not new then return nil, "рядом с файлом заняты все имена для нового" end
  local f, why = io.open (new, "wb")
  if not f then return nil, failure_reason (why, new) end
  local ok
  ok, why = f:write (text)
  local closed, close_why = f:close ()
  if ok and not closed then ok, why = nil, close_why end
  if ok then ok, why = os.rename (new, file) end
  if not ok then
    os.remove (new)
    return nil, failure_reason (why, new)
  end
  return true
end

-- Methods cannot be written. But objects may share one, as a clone shares
-- the methods of what it was cloned from: such a method is named once with
-- every object and key that holds it, so that a load gives it back to those
-- that came back without it (an object made in play comes back bare) from
-- one the game defines.
local function shared_method_lines (objects, lines)
  local holders, order = {}, {}
  for i = 1, table.getn (objects) do
    local o, keys = objects [i], {}
    for k, v in pairs (o) do
      if type (k) == "string" and type (v) == "function" then table.insert (keys, k) end
    end
    table.sort (keys)
    for j = 1, table.getn (keys) do
      local f = o [keys [j]]
      if not holders [f] then
        holders [f] = {}
        table.insert (order, f)
      end
      table.insert (holders [f], "{" .. lua_quote (o.uid) .. ", " .. lua_quote (keys [j]) .. "}")
    end
  end
  for i = 1, table.getn (order) do
    local list = holders [order [i]]
    if table.getn (list) > 1 then table.insert (lines, "restore_method ({" .. table.concat (list, ", ") .. "})") end
  end
end

-- The text of a save: ownership, references, names and data of world and of
-- every object it owns as calls of the restore_* functions below.
local function save_text ()
  local objects, in_game = owned_tree (world)
  local w = new_writer (function (o) return in_game [o] end)
  table.insert (w.lines, "restore_begin ()")
  for i = 2, table.getn (objects) do
    local o = objects [i]
    local name = o.name
    if type (name) ~= "string" then name = "" end
    table.insert (w.lines, "restore_object (" .. lua_quote (o.uid) .. ", " .. lua_quote (o.parent.uid) .. ", " ..
                  lua_quote (name) .. ")")
  end
  for i = 1, table.getn (objects) do
    local o, uids = objects [i], {}
    for j = 1, o:count () do
      if in_game [o.items [j]] then table.insert (uids, lua_quote (o.items [j].uid)) end
    end
    table.insert (w.lines, "restore_items (" .. lua_quote (o.uid) .. ", {" .. table.concat (uids, ", ") .. "})")
  end
  write_data (w, objects)
  shared_method_lines (objects, w.lines)
  table.insert (w.lines, "restore_end ()")
  return lines_text (w.lines)
end

-- save (file) writes the text of a save to file. A file that cannot be
-- written, or data the writer cannot write (nested too deep for it), is
-- reported and false returned; a save that was there before stays as it was.
function save (file)
  local made, text = pcall (save_text)
  local ok, message = made, text
  if made then ok, message = write_whole (file, text) end
  if not ok then
    error_print ("Не удалось записать сохранение " .. tostring (file) .. ": " .. tostring (message))
    return false
  end
  return true
end

-- Restoring ----------------------------------------------------------------
-- A save is outside input: players pass saves around. Its chunk runs in an
-- environment that holds only the restore functions and, by their global
-- names, the objects of the game, without their methods; what it assigns
-- stays there. Everything a load changes is logged first, so that a save
-- that fails, or stops before its restore_end (), leaves the game as it was.

-- The load in progress: its undo log, the objects it may reuse by uid, the
-- objects of the world before it and those it restored, and how far it got.
local restoring = nil

local function shallow_copy (t)
  local copy = {}
  for k, v in pairs (t) do copy [k] = v end
  return copy
end

-- Makes t hold exactly what `from` holds.
local function refill (t, from)
  for k in pairs (t) do t [k] = nil end
  for k, v in pairs (from) do t [k] = v end
end

-- Every object the game can reach: those of the registry, of the world's
-- tree and of the globals.
local function game_objects ()
  local objects = {}
  for o in pairs (object_registry) do
    if is_object (o) then objects [o] = true end
  end
  local _, in_world = owned_tree (world)
  for o in pairs (in_world) do objects [o] = true end
  for _, v in pairs (_G) do
    if is_object (v) then objects [v] = true end
  end
  return objects
end

-- The undo log of a load: a copy of every object's fields and of its items
-- and holders tables; the globals set and the objects created are added as
-- the load goes.
local function undo_log (objects)
  local log = {objects = {}, tables = {}, globals = {}, created = {}}
  for o in pairs (objects) do
    log.objects [o] = shallow_copy (o)
    if type (o.items) == "table" then log.tables [o.items] = shallow_copy (o.items) end
    if type (o.parents) == "table" then log.tables [o.parents] = shallow_copy (o.parents) end
  end
  return log
end

local function undo (log)
  for t, copy in pairs (log.tables) do refill (t, copy) end
  for o, fields in pairs (log.objects) do refill (o, fields) end
  for o in pairs (log.created) do object_registry [o] = nil end
  for name, old in pairs (log.globals) do rawset (_G, name, old [1]) end
end

-- Sets the global name to v; the log keeps what it held before the load.
local function set_global (name, v)
  local globals = restoring.log.globals
  if globals [name] == nil then globals [name] = {rawget (_G, name)} end
  rawset (_G, name, v)
end

-- Refuses a restore call out of order: outside a load, before
-- restore_begin, after restore_end, or restore_begin twice.
local function expect_step (begun)
  if not restoring then error ("вызов вне восстановления сохранения", 3) end
  if restoring.ended then error ("вызов после restore_end ()", 3) end
  if restoring.known and begun == false then error ("restore_begin () второй раз", 3) end
  if not restoring.known and begun then error ("нет restore_begin () в начале", 3) end
end

local function expect_string (v, what)
  if type (v) ~= "string" then error (what .. " должно быть строкой", 3) end
end

local restorers = {}

-- The object of that uid that the load knows: one of the game's, or one the
-- save has restored. A save naming any other is broken.
local function known_object (uid, level)
  local o = restoring.known [uid]
  if not is_object (o) then error ("объект " .. lua_quote (tostring (uid)) .. " неизвестен", level + 1) end
  return o
end

-- Takes the current world apart, keeping every object for reuse by uid.
function restorers.restore_begin ()
  expect_step (false)
  local known, before = {}, owned_tree (world)
  for o in pairs (object_registry) do
    if is_object (o) then known [o.uid] = o end
  end
  for i = 1, table.getn (before) do
    local o = before [i]
    known [o.uid] = o
    o.items, o.parent, o.parents = nil, nil, nil
  end
  restoring.known, restoring.before, restoring.restored = known, before, {[world] = true}
end

-- Object uid, owned by owner, named name: the object of that uid that the
-- game knows (a removed one comes back), or a new one. A new object may not
-- take a global that holds something else.
function restorers.restore_object (uid, owner, name)
  expect_step (true)
  expect_string (uid, "Имя объекта")
  expect_string (owner, "Имя владельца")
  expect_string (name, "Название объекта")
  if uid == "" or uid == "world" then error ("объект " .. lua_quote (uid) .. " не восстанавливается", 2) end
  -- A save names its objects as globals of its own environment, where these
  -- names are taken: the game's next save could not name such an object.
  if restorers [uid] or uid == "_G" then error ("имя " .. uid .. " занято восстановлением", 2) end
  local o = restoring.known [uid]
  if not is_object (o) then
    if rawget (_G, uid) ~= nil then error ("имя " .. uid .. " уже занято в игре", 2) end
    set_global (uid, nil)
    o = new_object (uid, name)
    restoring.log.created [o] = true
    restoring.known [uid] = o
  end
  set_global (uid, o)
  o.name = name
  o.parent = known_object (owner, 2)
  restoring.restored [o] = true
end

-- The items of holder, in order; those it does not own are references.
function restorers.restore_items (holder, uids)
  expect_step (true)
  expect_string (holder, "Имя владельца")
  if type (uids) ~= "table" then error ("список вещей должен быть таблицей", 2) end
  local h, once = known_object (holder, 2), {}
  h.items = {}
  for i = 1, table.getn (uids) do
    local x = known_object (uids [i], 2)
    if not once [x] then -- an object listed again is listed once
      once [x] = true
      table.insert (h.items, x)
      if x.parent ~= h then
        if type (x.parents) ~= "table" then x.parents = {} end
        x.parents [h] = true
      end
    end
  end
  if table.getn (h.items) == 0 then h.items = nil end
end

-- The saved state must be one the game can play: the player among its
-- objects; items that list only restored objects; every object listed by
-- its owner; and every chain of owners ending at world.
local function check_restored (restored)
  if not restored [restoring.known.player] then error ("в сохранении нет игрока", 3) end
  local listed = {}
  for h in pairs (restored) do
    for i = 1, table.getn (h.items or {}) do
      local x = h.items [i]
      if not restored [x] then
        error ("у " .. tostring (h.uid) .. " в вещах " .. tostring (x.uid) .. ", которого нет в сохранении", 3)
      end
      if x.parent == h then listed [x] = true end
    end
  end
  for o in pairs (restored) do
    if o ~= world and not listed [o] then
      error ("владелец " .. tostring (o.parent.uid) .. " не числит в вещах " .. tostring (o.uid), 3)
    end
  end
  -- Each owner is now a restored object, listing what it owns.
  local reaches = {[world] = true}
  for o in pairs (restored) do
    local chain, up = {}, o
    while not reaches [up] do
      if chain [up] then error ("у " .. tostring (o.uid) .. " цепочка владельцев замкнута в кольцо", 3) end
      chain [up] = true
      up = up.parent
    end
    for q in pairs (chain) do reaches [q] = true end
  end
end

-- What a save may change in an object: the restore functions set the
-- first four, its own statements only data. A new object has its uid too.
local restorable = {name = true, parent = true, items = true, parents = true, data = true}

-- The holders of one method, as {uid, key} pairs: each of them that has
-- nothing under its key gets the method another of them holds. Only the
-- game's own functions move so, onto empty keys; the given ones are noted,
-- as the only fields besides the restorable ones that a load may set.
function restorers.restore_method (holders)
  expect_step (true)
  if type (holders) ~= "table" then error ("список владельцев метода должен быть таблицей", 2) end
  local method, bare = nil, {}
  for i = 1, table.getn (holders) do
    local h = holders [i]
    if type (h) ~= "table" then error ("владелец метода должен быть таблицей {имя, ключ}", 2) end
    expect_string (h [1], "Имя объекта")
    expect_string (h [2], "Имя метода")
    if restorable [h [2]] or h [2] == "uid" then error ("поле " .. h [2] .. " не метод", 2) end
    local o = known_object (h [1], 2)
    local v = rawget (o, h [2])
    if type (v) == "function" then
      method = method or v
    elseif v == nil then
      table.insert (bare, {o, h [2]})
    end
  end
  if not method then return end
  for i = 1, table.getn (bare) do
    local o, key = bare [i] [1], bare [i] [2]
    rawset (o, key, method)
    restoring.given [o] = restoring.given [o] or {}
    restoring.given [o] [key] = method
  end
end

-- Objects of the world before the load that the saved state does not hold
-- are gone: their globals are cleared.
function restorers.restore_end ()
  expect_step (true)
  local before, restored = restoring.before, restoring.restored
  check_restored (restored)
  for i = 1, table.getn (before) do
    local o = before [i]
    if not restored [o] and rawget (_G, o.uid) == o then set_global (o.uid, nil) end
  end
  restoring.ended = true
end

-- What the chunk of a save sees: the restore functions, and the objects of
-- the game by their global names (also as _G ["name"]). Nothing else of the
-- game's globals is reachable, and what the chunk assigns stays here.
local function save_environment ()
  local env = {}
  env._G = env
  return setmetatable (env, {__index = function (_, name)
    if restorers [name] then return restorers [name] end
    local v = rawget (_G, name)
    if is_object (v) then return v end
    return nil
  end})
end


-- A save must not change anything else of an object: a method or a
-- catcher it planted would run in the game.
local function check_fields (log, given)
  local function was_given (o, k) return given [o] ~= nil and given [o] [k] ~= nil and rawget (o, k) == given [o] [k] end
  for o, before in pairs (log.objects) do
    for _, fields in ipairs {o, before} do
      for k in pairs (fields) do
        if not restorable [k] and rawget (o, k) ~= before [k] and not was_given (o, k) then
          error ("сохранение меняет поле " .. tostring (k) .. " объекта " .. tostring (before.uid), 0)
        end
      end
    end
  end
  for o in pairs (log.created) do
    for k in pairs (o) do
      if not restorable [k] and k ~= "uid" and not was_given (o, k) then
        error ("сохранение задаёт поле " .. tostring (k) .. " объекта " .. tostring (o.uid), 0)
      end
    end
  end
end

-- Data holds what a save can write: no functions (code the game would run),
-- no tables as keys (the next save would drop them) and no nesting deeper
-- than the writer writes.
local function check_data (v, depth, seen, where)
  if type (v) == "function" or type (v) == "thread" or type (v) == "userdata" then
    error ("в данных " .. where .. " значение типа " .. type (v), 0)
  end
  if type (v) ~= "table" or is_object (v) or seen [v] then return end
  if depth > DATA_DEPTH then error ("данные " .. where .. " вложены глубже " .. DATA_DEPTH .. " уровней", 0) end
  seen [v] = true
  for k, x in pairs (v) do
    if type (k) == "table" and not is_object (k) then error ("в данных " .. where .. " таблица служит ключом", 0) end
    check_data (k, depth + 1, seen, where)
    check_data (x, depth + 1, seen, where)
  end
end

-- The state a save left, before it is kept.
local function check_saved_state (log)
  check_fields (log, restoring.given)
  local seen = {}
  for o in pairs (restoring.restored) do check_data (o.data, 1, seen, tostring (o.uid)) end
end

-- A save's statements run straight through, a few steps a byte; one that
-- has run far more steps than its size allows (a loop that never ends) is
-- stopped, so that a save cannot hang the game.
local function bounded_pcall (chunk, size)
  local allowed, taken, every = 10000000 + 100 * size, 0, 1000
  local hook, mask, count = debug.gethook ()
  debug.sethook (function ()
    taken = taken + every
    if taken > allowed then error ("оно выполнялось слишком долго и остановлено", 0) end
  end, "", every)
  local ok, message = pcall (chunk)
  debug.sethook (hook, mask, count)
  return ok, message
end

-- Runs the text of a save; true, or false and why. On failure the game is
-- as it was before.
local function run_save (text, chunkname)
  if restoring then return false, "восстановление уже идёт" end
  if string.sub (text, 1, 1) == "\27" then return false, "сохранение не может быть двоичным" end
  local chunk, message = loadstring (text, chunkname)
  if not chunk then return false, message end
  setfenv (chunk, save_environment ())
  restoring = {log = undo_log (game_objects ()), given = {}}
  -- While the chunk runs, objects show no methods of the library: a save
  -- only reads and writes fields.
  local methods = object_methods.__index
  object_methods.__index = nil
  local ok
  ok, message = bounded_pcall (chunk, string.len (text))
  object_methods.__index = methods
  if ok and not restoring.ended then ok, message = false, "сохранение оборвано: нет restore_end () в конце" end
  if ok then ok, message = pcall (check_saved_state, restoring.log) end
  if not ok then undo (restoring.log) end
  restoring = nil
  return ok, tostring (message)
end

local function read_file (file)
  local f, message = io.open (file, "rb")
  if not f then return nil, failure_reason (message, file) end
  local text = f:read ("*a")
  f:close ()
  return text
end

-- The CP1251 byte of each character a Russian save holds, by its UTF-8
-- bytes: the letters, Ё and ё, the no-break space, « » – — … and №.
local cp1251_of = {}
do
  local function add (code, byte)
    local bytes
    if code < 2048 then
      bytes = string.char (192 + math.floor (code / 64), 128 + math.mod (code, 64))
    else
      bytes = string.char (224 + math.floor (code / 4096), 128 + math.mod (math.floor (code / 64), 64),
                           128 + math.mod (code, 64))
    end
    cp1251_of [bytes] = string.char (byte)
  end
  for code = 1040, 1103 do add (code, code - 848) end -- А..я
  add (1025, 168) add (1105, 184) add (160, 160) add (171, 171) add (187, 187)
  add (8211, 150) add (8212, 151) add (8230, 133) add (8470, 185)
end

-- A save that a text editor turned into UTF-8 (with or without the mark
-- before its first line) back in CP1251, the game's own encoding, a
-- character CP1251 has not becoming "?" (the second result then true); any
-- other text as it is (a CP1251 text is not UTF-8 at its first letter).
local function in_cp1251 (text)
  if string.sub (text, 1, 3) == "\239\187\191" then text = string.sub (text, 4) end -- the mark some editors put first
  local letter, wide = "[\192-\239][\128-\191][\128-\191]?", "[\240-\244][\128-\191][\128-\191][\128-\191]"
  if not string.find (text, "[\128-\255]")
      or string.find (string.gsub (string.gsub (text, wide, ""), letter, ""), "[\128-\255]") then
    return text, false
  end
  local unknown = false
  local function byte_of (c)
    local byte = cp1251_of [c]
    if not byte then unknown = true end
    return byte or "?"
  end
  local converted = string.gsub (string.gsub (text, wide, byte_of), letter, byte_of)
  return converted, unknown
end

-- load (file) restores the state that save (file) wrote. A file that cannot
-- be read, or whose restore fails, is reported, false returned and the game
-- left unchanged.
function load (file)
  local text, message = read_file (file)
  if not text then
    error_print ("Не удалось прочитать сохранение " .. tostring (file) .. ": " .. tostring (message))
    return false
  end
  local converted, replaced = in_cp1251 (text)
  local ok
  ok, message = run_save (converted, "@" .. tostring (file))
  if not ok then
    error_print ("Сохранение " .. tostring (file) .. " не восстановлено: " .. message)
    return false
  end
  if replaced then
    error_print ("В сохранении " .. tostring (file) .. " есть знаки, которых нет в кодировке Windows-1251; они "
                 .. "заменены знаком «?».")
  end
  if forget_phrases then forget_phrases () end
  return ok
end
