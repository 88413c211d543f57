-- The parser: what the player types becomes calls of objects' action methods.
-- Texts are CP1251 bytes. Letters are folded through one byte table, never
-- through string.lower, %a or %w, which depend on the locale and miss the
-- bytes above 127. Written in Lua 5.0: no "#", no "%" operator, arg in
-- vararg functions, string.find loops.

-- Folding ------------------------------------------------------------------

FOLD = {}   -- each of the 256 characters -> its folded form (A-Z, А-Я to lower case, Ё ё to е)
do
  for b = 0, 255 do FOLD [string.char (b)] = string.char (b) end
  local function lower (from, to, shift)
    for b = from, to do FOLD [string.char (b)] = string.char (b + shift) end
  end
  lower (65, 90, 32)     -- A-Z
  lower (192, 223, 32)   -- А-Я
  FOLD ["\168"] = "\229"  -- Ё
  FOLD ["\184"] = "\229"  -- ё
end

local function fold_char (c) return FOLD [c] end

-- Only the characters that change are looked up: A-Z, А-Я, Ё, ё.
function fold (text)
  local folded = string.gsub (text, "[A-Z\192-\223\168\184]", fold_char)
  return folded
end

-- Words are runs of letters (A-Z, a-z, А-я, Ё, ё), digits and "-": a
-- pattern class of byte ranges, which no locale changes.
local WORD_RUN = "^[A-Za-z0-9\192-\255\168\184%-]+"

-- Calls f (word) for every word of text.
local function each_word (text, f)
  local i, n = 1, string.len (text)
  while i <= n do
    local s, e = string.find (text, WORD_RUN, i)
    if s then f (string.sub (text, s, e)) i = e + 1 else i = i + 1 end
  end
end

-- Templates ------------------------------------------------------------------
-- A template is a word, "x*" (x and any run of letters after it, none too),
-- "*x" or "*x*". Kinds 1 to 4 in that order; the literal part is x.

-- Kind and literal of a template; the literal is nil when the template is
-- malformed (nothing but "*", or a "*" inside).
function template_parts (template)
  local literal, lead, trail = template, false, false
  if string.sub (literal, 1, 1) == "*" then lead = true literal = string.sub (literal, 2) end
  if literal ~= "" and string.sub (literal, -1) == "*" then trail = true literal = string.sub (literal, 1, -2) end
  local kind = 1
  if lead and trail then kind = 4 elseif trail then kind = 2 elseif lead then kind = 3 end
  if literal == "" or string.find (literal, "*", 1, true) then return kind, nil end
  return kind, literal
end

-- The rank of a template, lower wins: a whole word over "x*" over "*x" over
-- "*x*", and within a kind the longer literal first. The parser's choice and
-- the vocabulary check both go through this function.
function template_rank (template)
  local kind, literal = template_parts (template)
  return kind * 1000 - string.len (literal or "")
end

-- Word classes ---------------------------------------------------------------
-- verbs.lua, nouns.lua and prepositions.lua each make one vocabulary with
-- new_vocabulary, hand it its word lines with :words and index them with
-- :build. A line is a key word and its templates; the key itself is also a
-- whole-word template unless it holds "*" or is a plural key ("монета+").

VOCABULARY = {}
VOCABULARY.__index = VOCABULARY
vocabulary_generation = 0   -- grows with every build, so caches know

function new_vocabulary (kind)
  local v = {kind = kind, lines = {}}
  setmetatable (v, VOCABULARY)
  v:index ()
  return v
end

-- Splits the word lines (space-separated words; a tab belongs to a word).
function VOCABULARY:words (text)
  self.lines = {}
  local start, n = 1, string.len (text)
  while start <= n do
    local s, e = string.find (text, "[\r\n]", start)
    if not s then s, e = n + 1, n end
    self:add_line (string.sub (text, start, s - 1))
    start = e + 1
  end
end

function VOCABULARY:add_line (text)
  local words, i, n = {}, 1, string.len (text)
  while i <= n do
    local s, e = string.find (text, "[^ ]+", i)
    if not s then break end
    table.insert (words, string.sub (text, s, e))
    i = e + 1
  end
  if table.getn (words) == 0 then return end
  local key = words [1]
  local line = {vocabulary = self, number = table.getn (self.lines) + 1, key = key, base = key, templates = {}}
  if string.len (key) > 1 and string.sub (key, -1) == "+" then
    line.plural = true
    line.base = string.sub (key, 1, -2)
  elseif not string.find (key, "*", 1, true) then
    table.insert (line.templates, fold (key))
  end
  for k = 2, table.getn (words) do table.insert (line.templates, fold (words [k])) end
  table.insert (self.lines, line)
end

-- The lookup index: whole words and the literals of "x*" and "*x" in hash
-- tables, "*x*" in a list by falling literal length. On a tie the first line
-- keeps the word (the check reports the tie).
function VOCABULARY:index ()
  self.whole, self.prefix, self.suffix, self.infix = {}, {}, {}, {}
  self.longest = {0, 0, 0, 0}   -- the longest literal of each kind bounds the search
  local maps = {self.whole, self.prefix, self.suffix}
  for l = 1, table.getn (self.lines) do
    local line = self.lines [l]
    for t = 1, table.getn (line.templates) do
      local template = line.templates [t]
      local kind, literal = template_parts (template)
      local entry = {line = line, template = template, literal = literal, rank = template_rank (template)}
      if literal then self.longest [kind] = math.max (self.longest [kind], string.len (literal)) end
      if literal and kind < 4 then
        if not maps [kind] [literal] then maps [kind] [literal] = entry end
      elseif literal then
        table.insert (self.infix, entry)
      end
    end
  end
  local order = {}
  for k = 1, table.getn (self.infix) do order [self.infix [k]] = k end
  table.sort (self.infix, function (a, b)
    if a.rank ~= b.rank then return a.rank < b.rank end
    return order [a] < order [b]
  end)
end

function VOCABULARY:build ()
  self:index ()
  vocabulary_generation = vocabulary_generation + 1
end

-- The line of the best template for a folded word, that template's rank and kind.
-- Each kind's search meets its longest literal first; template_rank puts
-- every word before every "x*", and so on, so the first kind that has a
-- match holds the best one and the later kinds are not searched.
function VOCABULARY:lookup (word)
  local entry = self.whole [word]
  if entry then return entry.line, entry.rank, 1 end
  local n, sub = string.len (word), string.sub
  local prefix, suffix = self.prefix, self.suffix
  for k = math.min (n, self.longest [2]), 1, -1 do
    entry = prefix [sub (word, 1, k)]
    if entry then return entry.line, entry.rank, 2 end
  end
  for k = math.max (1, n - self.longest [3] + 1), n do
    entry = suffix [sub (word, k)]
    if entry then return entry.line, entry.rank, 3 end
  end
  local infix = self.infix
  for k = 1, table.getn (infix) do
    entry = infix [k]
    if string.find (word, entry.literal, 1, true) then return entry.line, entry.rank, 4 end
  end
end

-- The vocabulary check ---------------------------------------------------------

local function line_title (line)
  return "строка " .. line.number .. " «" .. line.key .. "» (" .. line.vocabulary.kind .. ")"
end

-- Every template of the given vocabularies with its kind and literal.
local function template_entries (vocabularies)
  local entries = {}
  for v = 1, table.getn (vocabularies) do
    local lines = vocabularies [v].lines
    for l = 1, table.getn (lines) do
      local line = lines [l]
      for t = 1, table.getn (line.templates) do
        local kind, literal = template_parts (line.templates [t])
        table.insert (entries, {line = line, template = line.templates [t], kind = kind, literal = literal})
      end
    end
  end
  return entries
end

local function add_to (map, key, entry)
  local list = map [key]
  if not list then list = {} map [key] = list end
  table.insert (list, entry)
end

-- Maps for finding the templates that can share a word with a given one.
local function conflict_maps (entries)
  local m = {by = {{}, {}, {}}, starts = {}, ends = {}, kinds = {{}, {}, {}, {}}}
  for k = 1, table.getn (entries) do
    local e = entries [k]
    if e.literal then
      local n = string.len (e.literal)
      table.insert (m.kinds [e.kind], e)
      if e.kind < 4 then add_to (m.by [e.kind], e.literal, e) end
      if e.kind == 1 or e.kind == 2 then
        for j = 1, n do add_to (m.starts, string.sub (e.literal, 1, j), e) end
      end
      if e.kind == 1 or e.kind == 3 then
        for j = 1, n do add_to (m.ends, string.sub (e.literal, j), e) end
      end
    end
  end
  return m
end

-- Calls found (other, word) for every template that shares a word with e.
local function each_partner (m, e, found)
  local function all (list, word_of)
    if not list then return end
    for k = 1, table.getn (list) do found (list [k], word_of (list [k])) end
  end
  local lit, n = e.literal, string.len (e.literal)
  local function mine () return lit end
  local function theirs (other) return other.literal end
  local function mine_then_theirs (other) return lit .. other.literal end
  local function theirs_then_mine (other) return other.literal .. lit end
  if e.kind == 1 then
    all (m.by [1] [lit], mine)
    for j = 1, n do all (m.by [2] [string.sub (lit, 1, j)], mine) all (m.by [3] [string.sub (lit, j)], mine) end
    for k = 1, table.getn (m.kinds [4]) do
      local other = m.kinds [4] [k]
      if string.find (lit, other.literal, 1, true) then found (other, lit) end
    end
  elseif e.kind == 2 then
    all (m.starts [lit], theirs)
    for j = 1, n - 1 do all (m.by [2] [string.sub (lit, 1, j)], mine) end
    all (m.kinds [3], mine_then_theirs)
    all (m.kinds [4], mine_then_theirs)
  elseif e.kind == 3 then
    all (m.ends [lit], theirs)
    for j = 2, n do all (m.by [3] [string.sub (lit, j)], mine) end
    all (m.kinds [2], theirs_then_mine)
    all (m.kinds [4], theirs_then_mine)
  else
    for k = 1, table.getn (m.kinds [1]) do
      local other = m.kinds [1] [k]
      if string.find (other.literal, lit, 1, true) then found (other, other.literal) end
    end
    all (m.kinds [2], theirs_then_mine)
    all (m.kinds [3], mine_then_theirs)
    all (m.kinds [4], mine_then_theirs)
  end
end

-- Prints with error_print every malformed template of this vocabulary and
-- every pair of lines (this one's against each other and against the other
-- word classes) whose templates share a word: a tie is an error, a win by
-- rank alone a warning. One line per pair; nothing when all is sound.
function VOCABULARY:check ()
  local vocabularies = {self}
  local others = {verbs, nouns, prepositions}
  for k = 1, 3 do
    local v = others [k]
    if type (v) == "table" and v ~= self and getmetatable (v) == VOCABULARY then table.insert (vocabularies, v) end
  end
  local entries = template_entries (vocabularies)
  local m = conflict_maps (entries)
  local pairs_seen, reports = {}, {}
  for k = 1, table.getn (entries) do
    local e = entries [k]
    if e.line.vocabulary == self then
      if not e.literal then
        table.insert (reports, "Ошибка словаря: " .. line_title (e.line) .. ": шаблон «" .. e.template ..
          "» неверен: «*» бывает только в начале или в конце слова, и кроме него нужна хотя бы одна буква")
      else
        each_partner (m, e, function (other, word)
          if other.line == e.line then return end
          local a, b = e.line, other.line
          local id = tostring (a) .. tostring (b)
          if a.vocabulary == b.vocabulary and b.number < a.number then id = tostring (b) .. tostring (a) end
          if a.vocabulary == self and b.vocabulary == self and b.number < a.number then a, b = b, a end
          local tie = template_rank (e.template) == template_rank (other.template)
          local seen = pairs_seen [id]
          if seen and (seen.tie or not tie) then return end
          if not seen then seen = {} pairs_seen [id] = seen table.insert (reports, seen) end
          seen.tie, seen.a, seen.b, seen.word = tie, a, b, word
          seen.winner = (template_rank (e.template) < template_rank (other.template)) and e.line or other.line
        end)
      end
    end
  end
  for k = 1, table.getn (reports) do
    local r = reports [k]
    if type (r) == "string" then
      error_print (r)
    elseif r.tie then
      error_print ("Ошибка словаря: " .. line_title (r.a) .. " и " .. line_title (r.b) ..
        " одинаково подходят к слову «" .. r.word .. "»")
    else
      error_print ("Предупреждение словаря: " .. line_title (r.a) .. " и " .. line_title (r.b) ..
        " подходят к слову «" .. r.word .. "»; его получает «" .. r.winner.key .. "» только по рангу шаблона")
    end
  end
end

-- Words ------------------------------------------------------------------------

PRONOUNS = {}
ALL_WORDS = {}
local CHAIN_WORDS = {}
do
  local function words_of (t, text) each_word (fold (text), function (w) t [w] = true end) end
  words_of (PRONOUNS, "его него ему нему нем ним им ими ними ее нее ей ней ею нею их них")
  words_of (ALL_WORDS, "все всё всех всю весь вся")
  words_of (CHAIN_WORDS, "затем потом")
end

-- Verbs whose "все" means what the player holds.
ALL_HELD = {drop = true, put = true, give = true}

local WORD_CLASSES = {"verbs", "prepositions", "nouns"}   -- tie order between classes

-- The word class ("verbs", "nouns" or "prepositions") and the line of the
-- best template for a typed word, or nil when no vocabulary holds it.
function lookup_word (raw, folded, vocabularies)
  local w = folded or fold (raw)
  vocabularies = vocabularies or current_vocabularies ()
  local best, best_rank, best_class, whole
  for k = 1, table.getn (vocabularies) do
    local v = vocabularies [k]
    local line, rank, kind = v:lookup (w)
    if line and (not best or rank < best_rank) then
      best, best_rank, best_class, whole = line, rank, vocabularies.class [k], kind == 1
    end
    if whole then break end   -- a whole word can only be tied, and a tie keeps the earlier class
  end
  return best_class, best
end

-- The defined vocabularies in the order that breaks ties between classes,
-- with their class names in .class.
function current_vocabularies ()
  local list = {class = {}}
  for k = 1, 3 do
    local v = vocabulary_named (WORD_CLASSES [k])
    if v then
      table.insert (list, v)
      table.insert (list.class, WORD_CLASSES [k])
    end
  end
  return list
end

-- Classifies a typed word: the library's closed lists first, then the
-- vocabularies. Returns a token, or nil for an unknown word.
local function classify (raw, vocabularies)
  local w = fold (raw)
  if PRONOUNS [w] then return {t = "pronoun", raw = raw} end
  if ALL_WORDS [w] then return {t = "all", raw = raw} end
  if w == "и" then return {t = "join", raw = raw} end
  if CHAIN_WORDS [w] then return {t = "end", raw = raw} end
  local best_class, best = lookup_word (raw, w, vocabularies)
  if not best then return nil end
  if best_class == "verbs" then
    if best.key == "again" then return {t = "again", raw = raw} end
    return {t = "verb", key = best.key, raw = raw}
  end
  if best_class == "prepositions" then return {t = "prep", key = best.key, raw = raw} end
  return {t = "noun", key = best.base, plural = best.plural, raw = raw}
end

function vocabulary_named (name)
  local v = _G [name]
  if type (v) == "table" and getmetatable (v) == VOCABULARY then return v end
end

-- The key words of an object's name, as a set (cached per name text).
local name_cache, names_with, name_cache_generation = {}, {}, -1

-- The cache of name_keys, emptied whenever a vocabulary is rebuilt.
function current_name_cache ()
  if name_cache_generation ~= vocabulary_generation then
    name_cache, names_with, name_cache_generation = {}, {}, vocabulary_generation
  end
  return name_cache
end

-- The set of the names met so far whose keys include key: what the scene
-- walk tests, as it is small where the cache of every name is large.
function names_with_key (key)
  current_name_cache ()
  local set = names_with [key]
  if not set then set = {} names_with [key] = set end
  return set
end

function name_keys (name)
  local keys = current_name_cache () [name]
  if keys then return keys end
  keys = {}
  local v = vocabulary_named ("nouns")
  each_word (fold (name), function (w)
    local line = v and v:lookup (w)
    local key = line and line.base or w
    keys [key] = true
    names_with_key (key) [name] = true
  end)
  name_cache [name] = keys
  return keys
end

-- Errors -------------------------------------------------------------------------

-- Prints one line of PARSE_ERROR [kind] (a random one of several), with "%s"
-- replaced by the word or names concerned. Authors may replace it.
function parse_error (kind, word)
  local message = type (PARSE_ERROR) == "table" and PARSE_ERROR [kind]
  if type (message) ~= "string" then message = "Ошибка разбора " .. kind .. ": %s" end
  local lines = {}
  local start, n = 1, string.len (message)
  while start <= n do
    local s, e = string.find (message, "[\r\n]+", start)
    if not s then s, e = n + 1, n end
    if s > start then table.insert (lines, string.sub (message, start, s - 1)) end
    start = e + 1
  end
  local line = lines [1] or ""
  if table.getn (lines) > 1 then line = lines [math.random (table.getn (lines))] end
  line = string.gsub (line, "%%s", function () return word or "" end)
  print (line)
end

local function fail (kind, word) error ({parse_kind = kind, word = word}, 0) end
local function stop () error ({stop = true}, 0) end

-- Runs f (...) protected; an error in an author's code is shown in red and
-- ends the text.
local function call_author (f, a, b)
  local ok, message = pcall (f, a, b)
  if not ok then error_print (tostring (message)) stop () end
  return message
end

-- Reading the text ---------------------------------------------------------------

local QUOTES = {["\""] = "\"", ["\171"] = "\187", ["\132"] = "\147\148"}   -- "", «», „“ („”)
local ENDS = {["."] = true, [";"] = true, ["!"] = true, ["?"] = true}

-- Cuts the text into classified tokens. Quotations become phrase tokens.
local function tokenize (text)
  local tokens, i, n = {}, 1, string.len (text)
  local vocabularies = current_vocabularies ()
  while i <= n do
    local c = string.sub (text, i, i)
    local s, e = string.find (text, WORD_RUN, i)
    if s then
      local raw = string.sub (text, s, e)
      local token = classify (raw, vocabularies)
      if not token then fail (2, raw) end
      table.insert (tokens, token)
      i = e + 1
    elseif QUOTES [c] then
      local j = i + 1
      while j <= n and not string.find (QUOTES [c], string.sub (text, j, j), 1, true) do j = j + 1 end
      if j > n then fail (9, string.sub (text, i)) end
      table.insert (tokens, {t = "phrase", text = string.sub (text, i + 1, j - 1), raw = string.sub (text, i, j)})
      i = j + 1
    else
      if c == "," then table.insert (tokens, {t = "join", raw = c})
      elseif ENDS [c] then table.insert (tokens, {t = "end", raw = c}) end
      i = i + 1
    end
  end
  return tokens
end

-- Splits tokens into commands: at command ends, and at a joiner followed by
-- a verb or "again".
local function split_commands (tokens)
  local commands, current = {}, {}
  local function close ()
    if table.getn (current) > 0 then table.insert (commands, current) end
    current = {}
  end
  for k = 1, table.getn (tokens) do
    local token, next_token = tokens [k], tokens [k + 1]
    if token.t == "end" then
      close ()
    elseif token.t == "join" and table.getn (current) > 0 and next_token and
        (next_token.t == "verb" or next_token.t == "again" or next_token.t == "end") then
      -- "осмотри стол, затем ...": a joiner before a command's end ends it too.
      close ()
    else
      table.insert (current, token)
    end
  end
  close ()
  return commands
end

-- The scene --------------------------------------------------------------------

-- The location and everything reachable from it through items, then the
-- player and what it holds; world itself never. Returns the objects in that
-- order, the location, and for each key of `wanted` (a set) the objects
-- whose names hold it: one pass, so a phrase costs one walk. Depth first,
-- owners before what they hold, items in order. Only what can be reached
-- twice is remembered: containers (so a cycle ends), references and the
-- player; an owned thing met again through a reference may stand twice,
-- which the command's own de-duplication absorbs.
function scene_objects (wanted)
  local list, seen, n, by_key = {}, {}, 0, {}
  local cache, the_world, the_player, getn = current_name_cache (), world, player, table.getn
  local with, lists, counts, nk = {}, {}, {}, 0
  for key in pairs (wanted or {}) do
    nk = nk + 1
    with [nk], lists [nk], counts [nk] = names_with_key (key), {}, 0
    by_key [key] = lists [nk]
  end
  -- The names that hold any wanted key, so most objects cost one test.
  local any = {}
  for w = 1, nk do
    for name in pairs (with [w]) do any [name] = true end
  end
  local function learn (name)
    name_keys (name)
    for w = 1, nk do
      if with [w] [name] then any [name] = true end
    end
  end
  local function scan (items, holder)
    for k = 1, getn (items) do
      local o = items [k]
      local sub, fresh = o.items, true
      if sub or o == the_player or o.parent ~= holder then
        fresh = not seen [o]
        seen [o] = true
      end
      if fresh then
        if o ~= the_world then
          n = n + 1
          list [n] = o
          if nk > 0 then
            local name = o.name or ""
            if not cache [name] then learn (name) end
            if any [name] then
              for w = 1, nk do
                if with [w] [name] then counts [w] = counts [w] + 1 lists [w] [counts [w]] = o end
              end
            end
          end
        end
        if sub and sub [1] then scan (sub, o) end
      end
    end
  end
  local location = type (the_player) == "table" and the_player.parent or nil
  if location then scan ({location}) end
  if type (the_player) == "table" then scan ({the_player}) end
  return list, location, by_key
end

-- The objects of list as a set.
local function set_of (list)
  local set = {}
  for k = 1, table.getn (list) do set [list [k]] = true end
  return set
end

local function own_handler (o, verb) return type (rawget (o, verb)) == "function" end

-- The objects of list whose names hold every key.
local function narrow (list, keys)
  local result, cache = {}, current_name_cache ()
  for k = 1, table.getn (list) do
    local o = list [k]
    local name = o.name or ""
    local held, ok = cache [name] or name_keys (name), true
    for j = 1, table.getn (keys) do
      if not held [keys [j]] then ok = false break end
    end
    if ok then table.insert (result, o) end
  end
  return result
end

local function raw_text (tokens, from, to)
  local words = {}
  for k = from, to do table.insert (words, tokens [k].raw) end
  return table.concat (words, " ")
end

-- The parser's memory between phrases.
local last_objects       -- the objects of the previous command (pronouns)
local last_command       -- the tokens of the last command that ran (again)
local pending            -- after error 7: the command, where to add words, the candidates

-- Forgets the previous phrases: a restored game goes on from the saved
-- moment, with no question pending and nothing for a pronoun or "снова"
-- to refer to.
function forget_phrases ()
  last_objects, last_command, pending = nil, nil, nil
end

-- Noun phrases ----------------------------------------------------------------

-- Cuts a run of noun tokens (no joiner inside) into noun phrases: pronouns
-- and "все" stand apart; noun words form, from the left, the longest run
-- that names something in the scene.
local function cut_run (cmd, run, by_key, scene)
  local phrases, k, n = {}, 1, table.getn (run)
  while k <= n do
    local token = run [k].token
    if token.t == "pronoun" then
      table.insert (phrases, {pronoun = true, first = run [k].at, last = run [k].at, raw = token.raw})
      k = k + 1
    elseif token.t == "all" and (k == n or run [k + 1].token.t ~= "noun") then
      table.insert (phrases, {all = true, alone = true, first = run [k].at, last = run [k].at, raw = token.raw})
      k = k + 1
    else
      local all = token.t == "all"
      local first = run [k].at
      if all then k = k + 1 end
      local matches, keys, has, plural, j = nil, {}, {}, false, k
      while j <= n and run [j].token.t == "noun" do
        local key = run [j].token.key
        local next_matches
        if matches then next_matches = narrow (matches, {key}) else next_matches = by_key [key] or narrow (scene, {key}) end
        if table.getn (next_matches) == 0 then break end
        matches = next_matches
        if not has [key] then has [key] = true table.insert (keys, key) end
        plural = plural or run [j].token.plural
        j = j + 1
      end
      if j == k then
        local last = k
        while last < n and run [last + 1].token.t == "noun" do last = last + 1 end
        fail (5, raw_text (cmd, run [k].at, run [last].at))
      end
      table.insert (phrases, {keys = keys, matches = matches, plural = plural, all = all,
        first = first, last = run [j - 1].at, raw = raw_text (cmd, first, run [j - 1].at)})
      k = j
    end
  end
  return phrases
end

-- The items of a command after its verb: prepositions, joiners and noun
-- phrases, with the misplaced joiners (4) and prepositions (9) refused.
local function command_items (cmd, by_key, scene)
  local items, run = {}, {}
  local function flush ()
    if table.getn (run) == 0 then return end
    local phrases = cut_run (cmd, run, by_key, scene)
    for k = 1, table.getn (phrases) do table.insert (items, {t = "np", np = phrases [k]}) end
    run = {}
  end
  local kinds = {}
  for k = 2, table.getn (cmd) do
    local t = cmd [k].t
    if t ~= "phrase" then table.insert (kinds, {t = t, at = k}) end
  end
  for k = 1, table.getn (kinds) do
    local t, at = kinds [k].t, kinds [k].at
    local before, after = kinds [k - 1], kinds [k + 1]
    if t == "join" then
      if not before or not after or before.t == "join" or before.t == "prep" or after.t == "prep" then
        fail (4, cmd [at].raw)
      end
    elseif t == "prep" then
      if not after then fail (9, cmd [at].raw) end
    elseif t == "verb" or t == "again" then
      fail (9, cmd [at].raw)
    end
  end
  for k = 1, table.getn (kinds) do
    local t, at = kinds [k].t, kinds [k].at
    if t == "noun" or t == "pronoun" or t == "all" then
      table.insert (run, {token = cmd [at], at = at})
    else
      flush ()
      table.insert (items, {t = t, token = cmd [at]})
    end
  end
  flush ()
  return items
end

-- Direct objects, the indirect object and its preposition.
local function assign_roles (items)
  local direct, indirect, prep, prep_token = {}, nil, nil, nil
  local last_role, joined = nil, false
  for k = 1, table.getn (items) do
    local item = items [k]
    if item.t == "prep" then
      if prep_token or indirect then fail (9, item.token.raw) end
      prep_token = item.token
    elseif item.t == "join" then
      joined = true
    else
      local np = item.np
      if prep_token and not prep then
        indirect, prep, last_role = np, prep_token.key, "indirect"
      elseif joined then
        if last_role ~= "direct" then fail (9, np.raw) end
        table.insert (direct, np)
      elseif table.getn (direct) == 0 then
        table.insert (direct, np)
        last_role = "direct"
      elseif not indirect and not prep_token then
        indirect, last_role = np, "indirect"
      else
        fail (9, np.raw)
      end
      joined = false
    end
  end
  return direct, indirect, prep
end

-- The objects a noun phrase names.
local function resolve (np, verb, cmd, location, scene)
  if np.pronoun then
    if not last_objects or table.getn (last_objects) == 0 then fail (3, np.raw) end
    local present, scene_set = {}, set_of (scene)
    for k = 1, table.getn (last_objects) do
      if scene_set [last_objects [k]] then table.insert (present, last_objects [k]) end
    end
    if table.getn (present) == 0 then fail (5, np.raw) end
    return present
  end
  if np.alone then
    local held, result = {}, {}
    local items = type (player) == "table" and player.items or {}
    for k = 1, table.getn (items) do held [items [k]] = true end
    if ALL_HELD [verb] then
      for k = 1, table.getn (items) do table.insert (result, items [k]) end
    else
      for k = 1, table.getn (scene) do
        local o = scene [k]
        if o ~= player and o ~= location and not held [o] and own_handler (o, verb) then table.insert (result, o) end
      end
    end
    if table.getn (result) == 0 then fail (5, np.raw) end
    return result
  end
  local matches = np.matches
  if np.plural or np.all or table.getn (matches) == 1 then return matches end
  local same = true
  for k = 2, table.getn (matches) do
    if matches [k].name ~= matches [1].name then same = false break end
  end
  if same then return {matches [1]} end
  local handled = {}
  for k = 1, table.getn (matches) do
    if own_handler (matches [k], verb) then table.insert (handled, matches [k]) end
  end
  if table.getn (handled) == 1 then return handled end
  local names, seen = {}, {}
  for k = 1, table.getn (matches) do
    local name = matches [k].name or ""
    if not seen [name] then seen [name] = true table.insert (names, name) end
  end
  pending = {command = cmd, at = np.last, candidates = matches}
  fail (7, table.concat (names, ", "))
end

-- The action ---------------------------------------------------------------------

-- The first of o, its owner, its owner's owner ... that has a method for verb.
local function handler_of (o, verb)
  local x, guard = o, {}
  while type (x) == "table" and not guard [x] do
    if own_handler (x, verb) then return x end
    guard [x] = true
    x = x.parent
  end
end

-- Calls the catchers from the top owner down to o; false from one stops.
local function catchers_allow (o, event)
  local chain, x, guard = {}, o, {}
  while type (x) == "table" and not guard [x] do
    guard [x] = true
    table.insert (chain, x)
    x = x.parent
  end
  for k = table.getn (chain), 1, -1 do
    local hooks = rawget (chain [k], "hooks")
    if type (hooks) == "function" and call_author (hooks, event) == false then return false end
  end
  return true
end

-- What "%s" says in error 6 for the object the action was for: the words the
-- player named it by, else its name; a bare verb acts on the location, which
-- may have no name (world, an unnamed room): then the verb as typed.
local function unhandled_word (target, typed, verb_token)
  local word = target and (typed [target] or target.name)
  if type (word) ~= "string" or word == "" then word = verb_token.raw end
  return word
end

-- Runs one command (its tokens); repeating marks a run of "again".
local function run_command (cmd, repeating)
  local head = cmd [1]
  if head.t == "join" then fail (4, head.raw) end
  if head.t == "again" then
    if table.getn (cmd) > 1 then fail (9, cmd [2].raw) end
    if not last_command then fail (8, head.raw) end
    return run_command (last_command, true)
  end
  if head.t ~= "verb" then fail (1, head.raw or head.text) end
  local verb, phrase = head.key, nil
  for k = 2, table.getn (cmd) do
    if cmd [k].t == "phrase" then
      if phrase then fail (9, cmd [k].raw) end
      phrase = cmd [k].text
    end
  end
  local wanted = {}   -- the keys that begin a run of nouns; cut_run finds the rest
  for k = 2, table.getn (cmd) do
    if cmd [k].t == "noun" and cmd [k - 1].t ~= "noun" then wanted [cmd [k].key] = true end
  end
  local scene, location, by_key = scene_objects (wanted)
  local items = command_items (cmd, by_key, scene)
  local direct, indirect_np, prep = assign_roles (items)
  local objects, names, typed, all, seen = {}, {}, {}, false, {}
  for k = 1, table.getn (direct) do
    local found = resolve (direct [k], verb, cmd, location, scene)
    all = all or direct [k].all
    for j = 1, table.getn (found) do
      if not seen [found [j]] then
        seen [found [j]] = true
        table.insert (objects, found [j])
        typed [found [j]] = direct [k].raw
        if direct [k].keys and table.getn (direct [k].keys) > 0 then names [found [j]] = table.concat (direct [k].keys, " ") end
      end
    end
  end
  local object
  if indirect_np then
    local found = resolve (indirect_np, verb, cmd, location, scene)
    object = found [1]
    if object and not typed [object] then typed [object] = indirect_np.raw end
  end
  local targets = objects
  if table.getn (targets) == 0 then targets = {object or location} end
  local handlers = {}
  for k = 1, table.getn (targets) do
    handlers [k] = targets [k] and handler_of (targets [k], verb)
    if not handlers [k] then fail (6, unhandled_word (targets [k], typed, head)) end
  end
  for k = 1, table.getn (targets) do
    local o = targets [k]
    local event = {verb = verb, prep = prep, name = names [o], object = object, objects = objects,
      phrase = phrase, target = o, all = all}
    if catchers_allow (o, event) then
      local handler = handlers [k]
      call_author (handler [verb], handler, event)
    end
  end
  if table.getn (objects) > 0 then last_objects = objects elseif object then last_objects = {object} end
  if not repeating then last_command = cmd end
end

-- After error 7, a reply of noun words alone that narrows the candidates to
-- one runs the command again with those words added to the noun phrase.
local function narrowed_command (tokens, p)
  if not p or table.getn (tokens) == 0 then return nil end
  local keys = {}
  for k = 1, table.getn (tokens) do
    if tokens [k].t ~= "noun" then return nil end
    table.insert (keys, tokens [k].key)
  end
  if table.getn (narrow (p.candidates, keys)) ~= 1 then return nil end
  local cmd = {}
  for k = 1, table.getn (p.command) do
    table.insert (cmd, p.command [k])
    if k == p.at then
      for j = 1, table.getn (tokens) do table.insert (cmd, tokens [j]) end
    end
  end
  return cmd
end

local function parse_text (text)
  local p = pending
  pending = nil
  local tokens = tokenize (text)
  -- An empty line says nothing, as in the stand-alone game.
  if table.getn (tokens) == 0 and not string.find (text, "[^%s]") then return end
  local cmd = narrowed_command (tokens, p)
  if cmd then run_command (cmd) return end
  local commands = split_commands (tokens)
  if table.getn (commands) == 0 then fail (9, text) end
  for k = 1, table.getn (commands) do run_command (commands [k]) end
end

-- Runs what the player typed. Nothing raises out of it.
function parse (text)
  local ok, failure = pcall (parse_text, tostring (text or ""))
  if ok then return end
  if type (failure) == "table" and failure.parse_kind then
    local reported, message = pcall (parse_error, failure.parse_kind, failure.word)
    if not reported then error_print (tostring (message)) end
  elseif not (type (failure) == "table" and failure.stop) then
    error_print (tostring (failure))
  end
end
