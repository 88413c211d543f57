-- Verbs. Each word line is a key word and its templates: the key names the
-- action method that the parser calls (obj:take (event)); a template is a
-- word, or a stem with "*" at its end ("возьм*": any ending, none too), at
-- its start, or at both. The key "again" is the parser's "repeat".
-- Every run of this file replaces the verbs; the builder then checks them.
verbs = new_vocabulary ("verbs")
-- vocabulary
verbs:words [[
look осмотр* смотр* огляд* оглян* изуч*
take взя* возьм* бер* подн* забр* забер*
drop брос* выброс* остав*
put полож* клад* помест* постав* засун* вставь встав*
enter войт* войд* вход* зайт* зайд* залез*
go ид* пойт* пойд* ступ* шаг* двиг*
open откр*
close закр* захлоп*
inventory инв*
say сказ* скаж* говор* произн* крикн* крич*
give дать дай дайте отда* вруч* переда*
eat съе* куша* скуша*
drink пит* пей пейте выпи* выпе* глотн*
again снова опять еще повтор*
wait жд* подожд* ожид*
push толк* нажм* нажа* нажим* пихн*
pull тян* потян* вытян* тащ* вытащ* дерн*
read чит* прочит* прочт* прочесть
turnon включ* зажг* зажеч* зажиг*
turnoff выключ* погас* потуш* туш*
unlock отпер* отопр* отомк* отмык*
lock запер* запр* замкн* замык*
exit выйт* выйд* выход* покин* уйт* уйд*
]]
-- /vocabulary
verbs:build ()
