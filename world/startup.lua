-- Loads the world library and builds a fresh world: world owning player.
-- New runs this again in the same state, so the objects of the previous
-- world are removed first. A part that fails to load is reported in red and
-- the rest is still loaded.

_ALERT = error_print

local function load_part (file)
  local ok, message = pcall (dofile, file)
  if not ok then error_print (tostring (message)) end
  return ok
end

-- Clears every global that holds an object of a previous world.
local function clear_previous_world ()
  local names = {}
  for name, value in pairs (_G) do
    if is_object (value) then table.insert (names, name) end
  end
  for i = 1, table.getn (names) do _G [names [i]] = nil end
  object_registry = {}
end

if load_part ("object.lua") then
  clear_previous_world ()
  world = new_object ("world", "")
  player = world:create ("player", "")
end

load_part ("serialize.lua")
load_part ("methods.lua")
load_part ("game.lua")
load_part ("errors.lua")
load_part ("parser.lua")
load_part ("verbs.lua")
load_part ("nouns.lua")
load_part ("prepositions.lua")

-- Conflicting templates are reported in red at every start; after an update
-- the vocabulary window runs the file's check itself.
for _, words in ipairs ({verbs, nouns, prepositions}) do
  if type (words) == "table" and type (words.check) == "function" then words:check () end
end

if type (parse) ~= "function" then
  function parse (text)
    error_print ("Парсер не загружен, фраза не разобрана: " .. tostring (text))
  end
end
