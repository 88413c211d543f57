-- The object model. Every world object is a table in the global named by its
-- uid; all of them share one metatable, object_methods, that holds the
-- methods below. An object's own methods (one per verb, the constructor) are
-- fields of its table and hide these.

-- Kept across reruns, so that startup.lua still knows the objects of a
-- previous world by their metatable.
object_methods = object_methods or {}
object_methods.__index = object_methods

-- The set of objects created and not replaced by a newer object of the same
-- uid: load (file) revives removed objects from it.
object_registry = object_registry or {}

-- Sorts a list of strings as table.sort does; the builder's own is faster,
-- a stock lua5.1 has only table.sort.
local sort_names = rawget (_G, "sort_names") or table.sort

function is_object (x)
  return type (x) == "table" and getmetatable (x) == object_methods
end

-- Helpers on item lists -------------------------------------------------

local function index_of (list, x)
  if type (list) ~= "table" then return nil end
  for i = 1, table.getn (list) do
    if list [i] == x then return i end
  end
  return nil
end

-- Removes every entry x from the list.
local function drop (list, x)
  if type (list) ~= "table" then return end
  local i = 1
  while i <= table.getn (list) do
    if list [i] == x then table.remove (list, i) else i = i + 1 end
  end
end

local function append (holder, x)
  if type (holder.items) ~= "table" then holder.items = {} end
  table.insert (holder.items, x)
end

-- Drops holder from x's set of holders; an empty set becomes nil.
local function forget_holder (x, holder)
  if type (x.parents) ~= "table" then return end
  x.parents [holder] = nil
  if next (x.parents) == nil then x.parents = nil end
end

-- Takes o out of its owner's items and out of every holder's.
local function detach (o)
  if is_object (o.parent) then drop (o.parent.items, o) end
  if type (o.parents) == "table" then
    for holder in pairs (o.parents) do
      if is_object (holder) then drop (holder.items, o) end
    end
  end
  o.parent = nil
  o.parents = nil
end

-- Clears the global uid when it still holds o (it may hold a newer object).
local function clear_global (o)
  if o.uid ~= nil and _G [o.uid] == o then _G [o.uid] = nil end
end

-- Objects ---------------------------------------------------------------

-- The first free global name base0 .. base999 (base1000 when all are taken).
function free_uid (base)
  for i = 0, 999 do
    if _G [base .. i] == nil then return base .. i end
  end
  return base .. "1000"
end

-- A new object without owner in the global uid. An object that held that
-- global before is removed (with its owned subtree), so one uid never names
-- two live objects; keeper, the object about to own the new one, must not
-- be that object nor lie inside it.
function new_object (uid, name, keeper)
  if type (uid) ~= "string" or uid == "" then
    error ("Имя объекта должно быть непустой строкой", 3)
  end
  local old = _G [uid]
  if is_object (old) then
    if keeper and (old == keeper or keeper:belongto (old)) then
      error ("Объект " .. uid .. " не может создать объект со своим именем или именем своего владельца", 3)
    end
    old:remove ()
    object_registry [old] = nil
  end
  local o = setmetatable ({uid = uid, name = name or "", data = {}}, object_methods)
  _G [uid] = o
  object_registry [o] = true
  return o
end

function object_methods:create (uid, name)
  local o = new_object (uid, name, self)
  o.parent = self
  append (self, o)
  return o
end

-- add (x): x becomes a reference in items (its owner stays); add (f): f
-- becomes the catcher.
function object_methods:add (x)
  if type (x) == "function" then
    self.hooks = x
    return
  end
  if not is_object (x) or x == self or self:contains (x) then return end
  append (self, x)
  if x.parent ~= self then
    if type (x.parents) ~= "table" then x.parents = {} end
    x.parents [self] = true
  end
end

-- remove (): the object leaves its owner and every holder, and its owned
-- subtree is removed with it, their globals cleared. remove (x): x leaves
-- items; when self owned x, x is left without owner.
function object_methods:remove (...)
  if arg.n > 0 then
    local x = arg [1]
    if is_object (x) then
      drop (self.items, x)
      if x.parent == self then x.parent = nil end
      forget_holder (x, self)
    end
    return
  end
  detach (self)
  local held = self.items
  self.items = nil
  if type (held) ~= "table" then return end
  for i = 1, table.getn (held) do
    local x = held [i]
    if is_object (x) then
      if x.parent == self then
        x:remove ()
        clear_global (x)
      else
        forget_holder (x, self)
      end
    end
  end
end

-- t becomes the owner; the object leaves its old owner and every holder.
-- A move into the object itself or its own subtree would cut it off the
-- world, so it is refused.
function object_methods:moveto (t)
  if not is_object (t) then
    error ("moveto: новый владелец объекта " .. tostring (self.uid) .. " не объект", 2)
  end
  if t == self or t:belongto (self) then
    error ("Объект " .. tostring (self.uid) .. " нельзя переместить в " .. tostring (t.uid) ..
           ": он сам владеет им", 2)
  end
  detach (self)
  self.parent = t
  append (t, self)
end

function object_methods:contains (x)
  return index_of (self.items, x) ~= nil
end

-- x is the owner, the owner's owner, and so on.
function object_methods:belongto (x)
  local seen = {}
  local p = self.parent
  while is_object (p) and not seen [p] do
    if p == x then return true end
    seen [p] = true
    p = p.parent
  end
  return false
end

function object_methods:count ()
  if type (self.items) ~= "table" then return 0 end
  return table.getn (self.items)
end

function object_methods:constructor ()
end

-- Global clone (t): a deep copy; cycles stay cycles, world objects are shared.
local function copy_value (v, copies)
  if type (v) ~= "table" or is_object (v) then return v end
  if copies [v] then return copies [v] end
  local c = {}
  copies [v] = c
  for key, value in pairs (v) do
    c [copy_value (key, copies)] = copy_value (value, copies)
  end
  return setmetatable (c, getmetatable (v))
end

function clone (t)
  return copy_value (t, {})
end

-- Cloning objects -------------------------------------------------------

-- The entries of s's items, taken before anything is created, so that a
-- clone made inside s's own subtree is not copied again. An owned entry
-- carries the snapshot of its own items; a reference carries none.
local function snapshot (s, seen)
  seen [s] = true
  local entries = {}
  local items = s.items
  if type (items) ~= "table" then return entries end
  for i = 1, table.getn (items) do
    local x = items [i]
    if is_object (x) then
      if x.parent == s and not seen [x] then
        table.insert (entries, {object = x, items = snapshot (x, seen)})
      else
        table.insert (entries, {object = x})
      end
    end
  end
  return entries
end

-- The fields that tie an object into the tree are not copied.
local tree_fields = {uid = true, name = true, parent = true, items = true, parents = true}

local function build_clone (target, s, uid, entries)
  local c = target:create (uid, s.name)
  for key, value in pairs (s) do
    if not tree_fields [key] then c [key] = clone (value) end
  end
  for i = 1, table.getn (entries) do
    local e = entries [i]
    if e.items then
      build_clone (c, e.object, free_uid (e.object.uid), e.items)
    else
      c:add (e.object)
    end
  end
  return c
end

-- target:clone (s, uid): a deep copy of s named uid, owned by target. Its
-- owned children are cloned under generated names, its references shared.
function object_methods:clone (s, uid)
  if not is_object (s) then
    error ("clone: копируемое значение не объект", 2)
  end
  return build_clone (self, s, uid, snapshot (s, {}))
end

-- Checking the world ----------------------------------------------------

-- Every object that a global holds or that can be reached from one, found
-- without recursion so that a deep world cannot overflow the stack; root's
-- tree is walked first, so that the list follows the tree. Returns the list
-- and the set of the objects found, each marked true.
local function reachable_objects (root)
  local found, list, count, stack, top = {}, {}, 0, {}, 0
  local getn, getmetatable, methods = table.getn, getmetatable, object_methods
  local function push (o)
    -- is_object (o), written out: this runs for every object of every check
    if not found [o] and type (o) == "table" and getmetatable (o) == methods then
      found [o] = true
      count = count + 1
      list [count] = o
      top = top + 1
      stack [top] = o
    end
  end
  local function walk ()
    while top > 0 do
      local o = stack [top]
      stack [top] = nil
      top = top - 1
      push (o.parent)
      local items, parents = o.items, o.parents
      if type (items) == "table" then
        for i = 1, getn (items) do push (items [i]) end
      end
      if type (parents) == "table" then
        for holder in pairs (parents) do push (holder) end
      end
    end
  end
  push (root)
  walk ()
  for _, v in pairs (_G) do
    push (v)
    walk ()
  end
  return list, found
end

-- The objects of list in the order of their uid texts; objects sharing a
-- uid keep their order in list. The uid texts themselves are sorted, which
-- takes no call back into Lua for each comparison.
local function sorted_by_uid (list)
  local uids, count, first, more = {}, 0, {}, {}
  for i = 1, table.getn (list) do
    local o = list [i]
    local uid = tostring (o.uid)
    if first [uid] == nil then
      first [uid] = o
      count = count + 1
      uids [count] = uid
    else
      more [uid] = more [uid] or {}
      table.insert (more [uid], o)
    end
  end
  sort_names (uids)
  local sorted, placed = {}, 0
  for i = 1, count do
    placed = placed + 1
    sorted [placed] = first [uids [i]]
    local rest = more [uids [i]]
    if rest then
      for j = 1, table.getn (rest) do
        placed = placed + 1
        sorted [placed] = rest [j]
      end
    end
  end
  return sorted
end

-- Every reachable object, sorted by uid so that repairs happen in a fixed
-- order.
function all_objects ()
  return sorted_by_uid ((reachable_objects (world)))
end

-- named_objects (), every object that the global named by its uid holds,
-- sorted by uid, is built into the builder.

-- True when check would find nothing to repair: no cycle of owners, every
-- owner lists what it owns, every entry an object listed once per holder,
-- and parents naming exactly the other holders. One pass, no sorting.
-- mark holds every object of the list, marked true; it is reused rather than
-- filling new sets: an entry's mark becomes the holder last seen listing it,
-- then false once its chain of owners is known to end. Owned entries and
-- references are counted: each one found is a distinct owner or holder, so
-- equal counts mean that none is missing.
local function sound (root, objects, mark)
  if root.parent ~= nil then return false end
  local owned, refs, getn = 0, 0, table.getn
  for i = 1, getn (objects) do
    local h = objects [i]
    local items = h.items
    if items ~= nil and type (items) ~= "table" then return false end
    if h.parents ~= nil and type (h.parents) ~= "table" then return false end
    if items then
      for j = 1, getn (items) do
        local x = items [j]
        if not is_object (x) or mark [x] == h or x.parent == nil then return false end
        mark [x] = h
        if x.parent == h then
          owned = owned + 1
        elseif type (x.parents) == "table" and x.parents [h] then
          refs = refs + 1
        else
          return false
        end
      end
    end
  end
  for i = 1, getn (objects) do
    local o = objects [i]
    if o.parent ~= nil then owned = owned - 1 end
    -- The chain of owners must reach none, or an owner known to be sound;
    -- the common case, an owner already known, needs no table.
    local chain, p = nil, o
    while is_object (p) and mark [p] ~= false do
      local up = p.parent
      if chain == nil and (not is_object (up) or mark [up] == false) then
        mark [p] = false
      else
        chain = chain or {}
        if chain [p] then return false end
        chain [p] = true
        p = up
      end
    end
    if chain then
      for q in pairs (chain) do mark [q] = false end
    end
    local parents = o.parents
    if type (parents) == "table" then
      for holder in pairs (parents) do
        if holder == o.parent then return false end
        refs = refs - 1
      end
    end
  end
  return owned == 0 and refs == 0
end

-- The first object met twice on the chain of owners from o, or nil.
local function cycle_on_chain (o)
  local seen = {}
  local p = o
  while is_object (p) do
    if seen [p] then return p end
    seen [p] = true
    p = p.parent
  end
  return nil
end

local function report (text)
  print ("check: " .. text)
end

local function break_cycles (root, objects)
  if root.parent ~= nil then
    detach (root)
    report (tostring (root.uid) .. " больше никому не принадлежит")
  end
  for i = 1, table.getn (objects) do
    local p = cycle_on_chain (objects [i])
    if p then
      detach (p)
      p.parent = root
      append (root, p)
      report ("цикл владения разорван: " .. tostring (p.uid) .. " перенесён в " .. tostring (root.uid))
    end
  end
end

-- Items are what the tree shows and what a project saves, so where items
-- and parent disagree, items win: an object that its owner no longer lists
-- has left it, and an object without owner that a holder lists is owned by
-- that holder. Opening a project empties the root's items to drop the old
-- world: that is no fault and goes unreported.
local function leave_owners_that_do_not_list (root, objects)
  for i = 1, table.getn (objects) do
    local o = objects [i]
    if o.parent ~= nil and not (is_object (o.parent) and o.parent:contains (o)) then
      if o.parent ~= root then
        report (tostring (o.uid) .. " не числится в items своего владельца и остался без владельца")
      end
      o.parent = nil
    end
  end
end

-- Drops entries that are no objects or are doubled; an entry that is not
-- owned becomes owned when the object has no owner (and the holder does not
-- lie inside it, and it is not the root), else a reference marked in parents.
local function mend_entries (root, objects)
  for i = 1, table.getn (objects) do
    local h = objects [i]
    if h.items ~= nil and type (h.items) ~= "table" then
      h.items = nil
      report ("список items объекта " .. tostring (h.uid) .. " не таблица и убран")
    end
    local seen, j = {}, 1
    while type (h.items) == "table" and j <= table.getn (h.items) do
      local x = h.items [j]
      if not is_object (x) or seen [x] then
        table.remove (h.items, j)
        report ("из items объекта " .. tostring (h.uid) .. " убрана лишняя запись")
      else
        seen [x] = true
        j = j + 1
        if x.parent == nil and x ~= root and x ~= h and not h:belongto (x) then
          x.parent = h
          forget_holder (x, h)
          report (tostring (x.uid) .. " принадлежит " .. tostring (h.uid) .. ", в items которого он числится")
        elseif x.parent ~= h and not (type (x.parents) == "table" and x.parents [h]) then
          if type (x.parents) ~= "table" then x.parents = {} end
          x.parents [h] = true
          report (tostring (x.uid) .. " отмечен как ссылка в " .. tostring (h.uid))
        end
      end
    end
  end
end

-- A holder in parents that is the owner or does not list the object is dropped.
local function mend_holders (objects)
  for i = 1, table.getn (objects) do
    local o = objects [i]
    if o.parents ~= nil and type (o.parents) ~= "table" then o.parents = nil end
    if type (o.parents) == "table" then
      for holder in pairs (o.parents) do
        if holder == o.parent or not is_object (holder) or not holder:contains (o) then
          forget_holder (o, holder)
          report ("у " .. tostring (o.uid) .. " убрана ссылка, которой нет в items")
        end
      end
    end
  end
end

-- world:check (): breaks every ownership cycle (an object of it moves to
-- the root) and mends items and parent where they disagree. Silent when sound.
function object_methods:check ()
  if sound (self, reachable_objects (self)) then return end
  local objects = all_objects ()
  break_cycles (self, objects)
  leave_owners_that_do_not_list (self, objects)
  mend_entries (self, objects)
  mend_holders (objects)
end
