-- Prepositions. Each word line is a key word and its templates; the key is
-- what a command's event.prep holds ("положить яблоко на стол": "на").
-- Every run of this file replaces the prepositions; the builder then checks them.
prepositions = new_vocabulary ("prepositions")
-- vocabulary
prepositions:words [[
в во
на
под подо
за
из изо
с со
к ко
у
от ото
до
для
через чрез
по
о об обо
про
над надо
перед передо пред
между меж
около
возле
вокруг
без безо
при
сквозь
среди
внутри
внутрь
вдоль
мимо
после
против
ради
кроме
]]
-- /vocabulary
prepositions:build ()
