-- Nouns and adjectives. Each word line is a key word and its templates. The
-- key is the word that objects' names are written with ("красный ключ": an
-- adjective's key, then the noun's); a template is a word form, or a stem
-- with "*" at its end ("двер*": any ending, none too), at its start, or at
-- both, and the key itself is a form too. A typed word takes the key of its
-- best template: a whole word over "x*" over "*x" over "*x*", a longer stem
-- first.
-- Plural forms: a line whose key word is the singular key followed by "+"
-- holds the plural forms of that noun, for example
--   монета+ монеты монет монетам монетами монетах
-- A word of such a line names every object that matches, not just one; the
-- singular line then lists its own forms whole, so that the two never share
-- a word.
-- Every run of this file replaces the nouns; the builder then checks them.
nouns = new_vocabulary ("nouns")
-- vocabulary
nouns:words [[
комната комнат*
стол стол*
яблоко яблока яблоку яблоком яблоке
яблоко+ яблоки яблок яблокам яблоками яблоках
груша груш*
дверь двер*
ключ ключ*
лампа ламп*
сундук сундук*
монета монету монетой монетою монете
монета+ монеты монет монетам монетами монетах
сторож сторож*
книга книг*
окно окн* окон
стул стул*
стена стен*
кнопка кнопк* кнопок
рычаг рычаг*
хлеб хлеб*
записка записк* записок
нож нож*
коридор коридор*
кухня кухн* кухонь
красный красн* красен
зелёный зелен*
деревянный деревянн*
железный железн*
синий син*
большой больш*
маленький маленьк*
старый стар*
золотой золот*
север север*
юг юг*
запад запад*
восток восток*
вверх наверх
вниз
]]
-- /vocabulary
nouns:build ()
