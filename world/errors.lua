-- The default answers to phrases the parser cannot understand, by kind. When
-- a text has several lines the parser says one of them, picked at random;
-- "%s" stands for the word or the names concerned.
PARSE_ERROR = {}

-- 1: the command does not begin with a verb
PARSE_ERROR [1] = [[Начните, пожалуйста, с глагола: что нужно сделать?
Фраза должна начинаться с действия, например «осмотреть».
Не понимаю, что сделать. Скажите это глаголом.
«%s» — не действие. Начните фразу с глагола.]]

-- 2: a word that no vocabulary holds
PARSE_ERROR [2] = [[Я не знаю слова «%s».
Слово «%s» мне незнакомо.
Что значит «%s»? Попробуйте сказать иначе.]]

-- 3: a pronoun with no previous object
PARSE_ERROR [3] = [[Непонятно, о чём речь: «%s» ещё ни к чему не относится.
Кого или что вы имеете в виду под «%s»?]]

-- 4: a misplaced "и" or comma
PARSE_ERROR [4] = [[Союз «и» или запятая стоят не на месте.
Не понимаю, что с чем здесь связывает «и» или запятая.]]

-- 5: a noun phrase that names nothing in the scene
PARSE_ERROR [5] = [[Здесь нет ничего, что можно назвать «%s».
Не вижу здесь «%s».
«%s»? Ничего такого поблизости нет.]]

-- 6: no object on the chain has a handler for the verb; "%s" is the object
-- as the player named it, else its name, else (a bare verb in a location
-- without a name) the verb as typed
PARSE_ERROR [6] = [[«%s»: так поступить не получится.
Это сделать нельзя.
Ничего не выходит.]]

-- 7: a noun phrase that names several different objects
PARSE_ERROR [7] = [[Уточните, что именно вы имеете в виду: %s?
Под это подходит сразу несколько: %s. Что из них?]]

-- 8: "again" with nothing to repeat
PARSE_ERROR [8] = [[Повторять пока нечего.
Ещё ни одна команда не выполнялась, повторять нечего.]]

-- 9: any other malformed command
PARSE_ERROR [9] = [[Не понимаю эту фразу.
Фраза построена так, что я её не понимаю. Скажите проще.
Попробуйте сказать это по-другому.]]
