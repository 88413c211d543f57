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

-- save (file) writes ownership, references, names and data of world and of
-- every object it owns as calls of the restore_* functions below.
function save (file)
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
  table.insert (w.lines, "restore_end ()")
  write_lines (file, w.lines, "wb")
end

-- The load in progress: the objects it may reuse, and those it restored.
local restoring = nil

-- Takes the current world apart, keeping every object for reuse by uid.
function restore_begin ()
  local known, before = {}, owned_tree (world)
  for o in pairs (object_registry) do
    if is_object (o) then known [o.uid] = o end
  end
  for i = 1, table.getn (before) do
    local o = before [i]
    known [o.uid] = o
    o.items, o.parent, o.parents = nil, nil, nil
  end
  restoring = {known = known, before = before, restored = {[world] = true}}
end

-- Object uid, owned by owner, named name: the object of that uid that the
-- game knows (a removed one comes back), or a new one.
function restore_object (uid, owner, name)
  local o = restoring.known [uid]
  if not is_object (o) or o == world then
    o = new_object (uid, name)
    restoring.known [uid] = o
  end
  _G [uid] = o
  o.name = name
  o.parent = restoring.known [owner] or world
  restoring.restored [o] = true
end

-- The items of holder, in order; those it does not own are references.
function restore_items (holder, uids)
  local h = restoring.known [holder] or world
  h.items = {}
  for i = 1, table.getn (uids) do
    local x = restoring.known [uids [i]]
    if is_object (x) then
      table.insert (h.items, x)
      if x.parent ~= h then
        if type (x.parents) ~= "table" then x.parents = {} end
        x.parents [h] = true
      end
    end
  end
  if table.getn (h.items) == 0 then h.items = nil end
end

-- Objects of the world before the load that the saved state does not hold
-- are gone: their globals are cleared.
function restore_end ()
  local before, restored = restoring.before, restoring.restored
  restoring = nil
  for i = 1, table.getn (before) do
    local o = before [i]
    if not restored [o] and _G [o.uid] == o then _G [o.uid] = nil end
  end
end

-- load (file) restores the state that save (file) wrote. A file that cannot
-- be read or run is reported and false returned.
function load (file)
  local chunk, message = loadfile (file)
  if not chunk then
    error_print ("Не удалось прочитать сохранение " .. tostring (file) .. ": " .. tostring (message))
    return false
  end
  local ok
  ok, message = pcall (chunk)
  if restoring then restore_end () end
  if not ok then
    error_print ("Сохранение " .. tostring (file) .. " не восстановлено: " .. tostring (message))
  end
  return ok
end
