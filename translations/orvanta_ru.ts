<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>orvanta::AboutBox</name>
    <message>
        <source>] - internet radio client by Morvessa.</source>
        <translation>] — интернет-радио от Morvessa.</translation>
    </message>
    <message>
        <source>Icons: drawn for Orvanta by Morvessa (menu and button pictures), Orvanta logo by Morvessa.</source>
        <translation>Значки: нарисованы для Orvanta автором Morvessa (картинки меню и кнопок), логотип Orvanta — Morvessa.</translation>
    </message>
    <message>
        <source>Made by Morvessa. Orvanta is free software; streams belong to their stations.</source>
        <translation>Сделано Morvessa. Orvanta — свободная программа; потоки принадлежат своим станциям.</translation>
    </message>
</context>
<context>
    <name>orvanta::CoreTexts</name>
    <message>
        <source>Now playing: </source>
        <translation>Сейчас играет: </translation>
    </message>
    <message>
        <source>Genre: </source>
        <translation>Жанр: </translation>
    </message>
    <message>
        <source>Stream url: </source>
        <translation>Адрес потока: </translation>
    </message>
    <message>
        <source>Click to visit </source>
        <translation>Нажмите, чтобы открыть </translation>
    </message>
    <message>
        <source>Station: </source>
        <translation>Станция: </translation>
    </message>
    <message>
        <source>Reason: </source>
        <translation>Причина: </translation>
    </message>
    <message>
        <source>(error code: </source>
        <translation>(код ошибки: </translation>
    </message>
    <message>
        <source>Out of memory.</source>
        <translation>Недостаточно памяти.</translation>
    </message>
    <message>
        <source>The stream could not be opened.</source>
        <translation>Не удалось открыть поток.</translation>
    </message>
    <message>
        <source>The sound output is not ready.</source>
        <translation>Звуковой вывод не готов.</translation>
    </message>
    <message>
        <source>The secure (TLS) connection failed.</source>
        <translation>Не удалось установить защищённое (TLS) соединение.</translation>
    </message>
    <message>
        <source>Only http: and https: addresses can be played.</source>
        <translation>Воспроизводятся только адреса http: и https:.</translation>
    </message>
    <message>
        <source>The server refused access to the stream.</source>
        <translation>Сервер отказал в доступе к потоку.</translation>
    </message>
    <message>
        <source>Timed out: the server did not answer in time.</source>
        <translation>Время ожидания истекло: сервер не ответил вовремя.</translation>
    </message>
    <message>
        <source>Not an audio stream.</source>
        <translation>Это не аудиопоток.</translation>
    </message>
    <message>
        <source>No decoder for the stream&apos;s format.</source>
        <translation>Нет декодера для формата потока.</translation>
    </message>
    <message>
        <source>The stream could not be started.</source>
        <translation>Не удалось запустить поток.</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>нет адреса</translation>
    </message>
    <message>
        <source>not http(s)</source>
        <translation>не http(s)</translation>
    </message>
    <message>
        <source>too long</source>
        <translation>слишком длинный</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>не читается</translation>
    </message>
    <message>
        <source>Addresses tried, in order:</source>
        <translation>Проверенные адреса, по порядку:</translation>
    </message>
    <message>
        <source>Timed out: the server stopped sending.</source>
        <translation>Время ожидания истекло: сервер перестал передавать данные.</translation>
    </message>
    <message numerus="yes">
        <source>Timed out: the server did not answer within %n s.</source>
        <translation>
            <numerusform>Время ожидания истекло: сервер не ответил за %n с.</numerusform>
            <numerusform>Время ожидания истекло: сервер не ответил за %n с.</numerusform>
            <numerusform>Время ожидания истекло: сервер не ответил за %n с.</numerusform>
        </translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a valid HTTP response (its headers are too long).</source>
        <translation>Ответ сервера — не корректный ответ HTTP (слишком длинные заголовки).</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection to the station: HTTP %2 (proxy authentication required).</source>
        <translation>Прокси %1 отказал в соединении со станцией: HTTP %2 (прокси требует авторизации).</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection to the station: HTTP %2.</source>
        <translation>Прокси %1 отказал в соединении со станцией: HTTP %2.</translation>
    </message>
    <message>
        <source>Proxy not found: the name of the proxy %1 could not be resolved.</source>
        <translation>Прокси не найден: не удалось определить адрес по имени прокси %1.</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection (nothing accepts connections there).</source>
        <translation>Прокси %1 отказал в соединении (по этому адресу никто не принимает соединения).</translation>
    </message>
    <message>
        <source>Could not connect to the proxy %1 (%2).</source>
        <translation>Не удалось подключиться к прокси %1 (%2).</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection to the station (%2).</source>
        <translation>Прокси %1 отказал в соединении со станцией (%2).</translation>
    </message>
    <message>
        <source>The server closed the connection.</source>
        <translation>Сервер закрыл соединение.</translation>
    </message>
    <message>
        <source>Host not found: the server&apos;s name could not be resolved (%1).</source>
        <translation>Сервер не найден: не удалось определить адрес по имени сервера (%1).</translation>
    </message>
    <message>
        <source>Connection refused: nothing accepts connections at this address and port.</source>
        <translation>В соединении отказано: по этому адресу и порту никто не принимает соединения.</translation>
    </message>
    <message>
        <source>Could not connect to the server (%1).</source>
        <translation>Не удалось подключиться к серверу (%1).</translation>
    </message>
    <message>
        <source>The server refused the stream: HTTP %1.</source>
        <translation>Сервер отказал в выдаче потока: HTTP %1.</translation>
    </message>
    <message>
        <source>TLS certificate rejected: the server&apos;s certificate could not be verified (%1).</source>
        <translation>Сертификат TLS отклонён: не удалось проверить сертификат сервера (%1).</translation>
    </message>
    <message>
        <source>The secure (TLS) connection failed (%1).</source>
        <translation>Не удалось установить защищённое (TLS) соединение (%1).</translation>
    </message>
    <message>
        <source>Too many redirects.</source>
        <translation>Слишком много перенаправлений.</translation>
    </message>
    <message>
        <source>The server closed the connection without an answer.</source>
        <translation>Сервер закрыл соединение, не ответив.</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a valid HTTP response (%1).</source>
        <translation>Ответ сервера — не корректный ответ HTTP (%1).</translation>
    </message>
    <message>
        <source>The Proxy setting is not a proxy address (http://host:port or socks5h://host:port).</source>
        <translation>Параметр Proxy — не адрес прокси (http://host:port или socks5h://host:port).</translation>
    </message>
    <message>
        <source>No decoder for this audio format (content type %1).</source>
        <translation>Нет декодера для этого аудиоформата (тип содержимого %1).</translation>
    </message>
    <message>
        <source>Not an audio stream: the server sent content type %1.</source>
        <translation>Это не аудиопоток: сервер прислал тип содержимого %1.</translation>
    </message>
    <message>
        <source>Timed out: the stream&apos;s audio format was not known in time.</source>
        <translation>Время ожидания истекло: формат звука потока не удалось вовремя определить.</translation>
    </message>
    <message>
        <source>Too many playlists and addresses to follow.</source>
        <translation>Слишком много плейлистов и адресов.</translation>
    </message>
    <message>
        <source>The HLS playlist could not be read.</source>
        <translation>Не удалось прочитать плейлист HLS.</translation>
    </message>
    <message>
        <source>Playlists nest too deeply.</source>
        <translation>Слишком глубокая вложенность плейлистов.</translation>
    </message>
    <message>
        <source>The playlist names no station that could be played.</source>
        <translation>В плейлисте нет станции, которую можно воспроизвести.</translation>
    </message>
    <message>
        <source>Not tried: the time limit for starting the station had passed.</source>
        <translation>Не проверен: время на запуск станции истекло.</translation>
    </message>
    <message>
        <source>Timed out: the time limit passed before the playlist&apos;s addresses could be tried.</source>
        <translation>Время ожидания истекло: время вышло раньше, чем удалось проверить адреса плейлиста.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Отменено.</translation>
    </message>
    <message>
        <source>Timed out: the HLS station sent no playable segment in time.</source>
        <translation>Время ожидания истекло: станция HLS не прислала вовремя ни одного воспроизводимого сегмента.</translation>
    </message>
    <message>
        <source>The HLS playlist or one of its segments could not be loaded.</source>
        <translation>Не удалось загрузить плейлист HLS или один из его сегментов.</translation>
    </message>
    <message>
        <source>Timed out while loading the HLS playlist or a segment.</source>
        <translation>Время ожидания истекло при загрузке плейлиста HLS или сегмента.</translation>
    </message>
    <message>
        <source>The HLS segments are encrypted in a way that cannot be played.</source>
        <translation>Сегменты HLS зашифрованы способом, который не поддерживается.</translation>
    </message>
    <message>
        <source>The HLS playlist holds no playable audio.</source>
        <translation>В плейлисте HLS нет воспроизводимого звука.</translation>
    </message>
    <message>
        <source>The HLS station could not be played.</source>
        <translation>Не удалось воспроизвести станцию HLS.</translation>
    </message>
    <message numerus="yes">
        <source>Recording stopped: it has made %n files, as many as one recording may make.</source>
        <translation>
            <numerusform>Запись остановлена: создан %n файл — больше одна запись создать не может.</numerusform>
            <numerusform>Запись остановлена: создано %n файла — больше одна запись создать не может.</numerusform>
            <numerusform>Запись остановлена: создано %n файлов — больше одна запись создать не может.</numerusform>
        </translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>Запись остановлена: %1</translation>
    </message>
    <message>
        <source>Cannot create the recording folder %1: %2</source>
        <translation>Не удалось создать папку для записей %1: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>Не удалось записать %1</translation>
    </message>
    <message>
        <source>This stream cannot be recorded.</source>
        <translation>Этот поток нельзя записать.</translation>
    </message>
    <message>
        <source>Unsupported audio format for recording.</source>
        <translation>Этот аудиоформат нельзя записать.</translation>
    </message>
    <message>
        <source>This FFmpeg has no Opus encoder.</source>
        <translation>В этой сборке FFmpeg нет кодировщика Opus.</translation>
    </message>
    <message>
        <source>Cannot set up an Ogg file: %1</source>
        <translation>Не удалось подготовить файл Ogg: %1</translation>
    </message>
    <message>
        <source>Cannot set up an Ogg file.</source>
        <translation>Не удалось подготовить файл Ogg.</translation>
    </message>
    <message>
        <source>Cannot start the Opus encoder: %1</source>
        <translation>Не удалось запустить кодировщик Opus: %1</translation>
    </message>
    <message>
        <source>Cannot resample the audio for recording.</source>
        <translation>Не удалось преобразовать частоту звука для записи.</translation>
    </message>
    <message>
        <source>Could not find the station directory&apos;s servers (the DNS lookup failed). Check your internet connection.</source>
        <translation>Не удалось найти серверы каталога станций (ошибка запроса DNS). Проверьте подключение к интернету.</translation>
    </message>
    <message>
        <source>Could not connect to the station directory. Check your internet connection.</source>
        <translation>Не удалось подключиться к каталогу станций. Проверьте подключение к интернету.</translation>
    </message>
    <message>
        <source>The station directory did not answer in time.</source>
        <translation>Каталог станций не ответил вовремя.</translation>
    </message>
    <message>
        <source>The station directory answered with an error (HTTP %1).</source>
        <translation>Каталог станций ответил ошибкой (HTTP %1).</translation>
    </message>
    <message>
        <source>The station directory&apos;s answer was too large and was not read.</source>
        <translation>Ответ каталога станций слишком велик и не был прочитан.</translation>
    </message>
    <message>
        <source>The station directory&apos;s answer could not be read (it is not valid JSON).</source>
        <translation>Не удалось прочитать ответ каталога станций (это не корректный JSON).</translation>
    </message>
    <message>
        <source>The station directory&apos;s answer could not be read (it is not a list of stations).</source>
        <translation>Не удалось прочитать ответ каталога станций (это не список станций).</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Не удалось записать в %1</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: %1</source>
        <translation>Этот текст нельзя сохранить в файле настроек: %1</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: it holds a line break or a NUL character</source>
        <translation>Этот текст нельзя сохранить в файле настроек: в нём есть перевод строки или символ NUL</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the section name is empty</source>
        <translation>Этот текст нельзя сохранить в файле настроек: пустое имя раздела</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the section name holds &quot;]&quot;</source>
        <translation>Этот текст нельзя сохранить в файле настроек: в имени раздела есть «]»</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the name is empty</source>
        <translation>Этот текст нельзя сохранить в файле настроек: пустое имя</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the name holds &quot;=&quot;</source>
        <translation>Этот текст нельзя сохранить в файле настроек: в имени есть «=»</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the name starts with &quot;[&quot; or &quot;;&quot;</source>
        <translation>Этот текст нельзя сохранить в файле настроек: имя начинается с «[» или «;»</translation>
    </message>
    <message>
        <source> Proxy: %1.</source>
        <translation> Прокси: %1.</translation>
    </message>
</context>
<context>
    <name>orvanta::EvenLoudness</name>
    <message>
        <source>Even out loudness</source>
        <translation>Выравнивать громкость</translation>
    </message>
</context>
<context>
    <name>orvanta::FindStationsWindow</name>
    <message>
        <source>No stations found</source>
        <translation>Станции не найдены</translation>
    </message>
    <message>
        <source>✓ in list</source>
        <translation>✓ в списке</translation>
    </message>
    <message>
        <source>Find stations</source>
        <translation>Поиск станций</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>Название станции</translation>
    </message>
    <message>
        <source>Tag (e.g. jazz)</source>
        <translation>Тег (например, jazz)</translation>
    </message>
    <message>
        <source>Country code</source>
        <translation>Код страны</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Страна</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Кодек</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>Битрейт</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Теги</translation>
    </message>
    <message>
        <source>Popularity</source>
        <translation>Рейтинг</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Ещё</translation>
    </message>
    <message>
        <source>Listen</source>
        <translation>Слушать</translation>
    </message>
    <message>
        <source>Add station</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Type a station name, a tag, a country code or a language.</source>
        <translation>Введите название станции, тег, код страны или язык.</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <source>Loading more...</source>
        <translation>Загрузка...</translation>
    </message>
    <message numerus="yes">
        <source>%n stations</source>
        <translation>
            <numerusform>%n станция</numerusform>
            <numerusform>%n станции</numerusform>
            <numerusform>%n станций</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %n entries without a name or an http(s) address were skipped</source>
        <translation>
            <numerusform>; пропущена %n запись без названия или адреса http(s)</numerusform>
            <numerusform>; пропущены %n записи без названия или адреса http(s)</numerusform>
            <numerusform>; пропущено %n записей без названия или адреса http(s)</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already in your station list.</source>
        <translation>«%1» уже есть в вашем списке станций.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; can&apos;t be stored: its address can&apos;t be kept in the settings file.</source>
        <translation>«%1» нельзя сохранить: её адрес не помещается в файл настроек.</translation>
    </message>
    <message>
        <source>Added &quot;%1&quot; to your station list.</source>
        <translation>«%1» добавлена в ваш список станций.</translation>
    </message>
    <message>
        <source>Stations found</source>
        <translation>Найденные станции</translation>
    </message>
    <message>
        <source>Enter listens to the selected station, Ctrl+Enter adds it to your list</source>
        <translation>Enter — прослушать выбранную станцию, Ctrl+Enter — добавить её в список</translation>
    </message>
    <message>
        <source>Search status</source>
        <translation>Состояние поиска</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Выбрать все</translation>
    </message>
</context>
<context>
    <name>orvanta::HistoryActions</name>
    <message>
        <source>History...</source>
        <translation>История...</translation>
    </message>
</context>
<context>
    <name>orvanta::HistoryModel</name>
    <message>
        <source>Started</source>
        <translation>Начало</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Станция</translation>
    </message>
    <message>
        <source>Played</source>
        <translation>Звучало</translation>
    </message>
</context>
<context>
    <name>orvanta::HistoryWindow</name>
    <message>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <source>Filter by title or station</source>
        <translation>Фильтр по названию или станции</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Search the web</source>
        <translation>Найти в интернете</translation>
    </message>
    <message>
        <source>Export as CSV...</source>
        <translation>Экспорт в CSV...</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Remove every title from the history?</source>
        <translation>Удалить все названия из истории?</translation>
    </message>
    <message>
        <source>All stations</source>
        <translation>Все станции</translation>
    </message>
    <message numerus="yes">
        <source>%n titles</source>
        <translation>
            <numerusform>%n название</numerusform>
            <numerusform>%n названия</numerusform>
            <numerusform>%n названий</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n titles</source>
        <translation>
            <numerusform>%1 из %n названия</numerusform>
            <numerusform>%1 из %n названий</numerusform>
            <numerusform>%1 из %n названий</numerusform>
        </translation>
    </message>
    <message>
        <source>The search address is not a web address:
</source>
        <translation>Адрес поиска не является веб-адресом:
</translation>
    </message>
    <message>
        <source>Export history</source>
        <translation>Экспорт истории</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>Файлы CSV (*.csv);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Станция</translation>
    </message>
    <message>
        <source>Shows the titles of one station only</source>
        <translation>Показывает названия только одной станции</translation>
    </message>
    <message>
        <source>Titles played</source>
        <translation>Прозвучавшие названия</translation>
    </message>
    <message>
        <source>Number of titles</source>
        <translation>Число названий</translation>
    </message>
</context>
<context>
    <name>orvanta::ImportReport</name>
    <message>
        <source>Stations added: %1
Already in the list: %2
Refused: %3</source>
        <translation>Добавлено станций: %1
Уже в списке: %2
Отклонено: %3</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>и ещё %n</numerusform>
            <numerusform>и ещё %n</numerusform>
            <numerusform>и ещё %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvanta::OutputDeviceMenu</name>
    <message>
        <source>Output device</source>
        <translation>Устройство вывода</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>The output device &quot;%1&quot; is gone: playing on the default device.</source>
        <translation>Устройство вывода &quot;%1&quot; пропало: звук идёт на устройство по умолчанию.</translation>
    </message>
    <message>
        <source>Playing on the output device &quot;%1&quot; again.</source>
        <translation>Снова играем на устройстве вывода &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>orvanta::Program</name>
    <message>
        <source>Orvanta alredy running from this folder!</source>
        <translation>Orvanta уже запущена из этой папки!</translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Ошибка приложения</translation>
    </message>
    <message>
        <source>The single-instance guard could not be created.
%1</source>
        <translation>Не удалось создать защиту от второго запуска.
%1</translation>
    </message>
    <message>
        <source>Orvanta - internet radio client by Morvessa</source>
        <translation>Orvanta — интернет-радио от Morvessa</translation>
    </message>
</context>
<context>
    <name>orvanta::StationDirectoryActions</name>
    <message>
        <source>Find stations...</source>
        <translation>Поиск станций...</translation>
    </message>
    <message>
        <source>Import stations...</source>
        <translation>Импорт станций...</translation>
    </message>
    <message>
        <source>Export stations...</source>
        <translation>Экспорт станций...</translation>
    </message>
    <message>
        <source>Import stations</source>
        <translation>Импорт станций</translation>
    </message>
    <message>
        <source>Playlists (*.m3u *.m3u8 *.pls *.xspf);;All files (*)</source>
        <translation>Плейлисты (*.m3u *.m3u8 *.pls *.xspf);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>%1 is larger than 4 MiB and was not read.</source>
        <translation>%1 больше 4 МиБ и не был прочитан.</translation>
    </message>
    <message>
        <source>%1 is not an M3U, PLS or XSPF playlist.</source>
        <translation>%1 — не плейлист M3U, PLS или XSPF.</translation>
    </message>
    <message>
        <source>Export stations</source>
        <translation>Экспорт станций</translation>
    </message>
    <message>
        <source>M3U8 playlist (*.m3u8 *.m3u);;PLS playlist (*.pls)</source>
        <translation>Плейлист M3U8 (*.m3u8 *.m3u);;Плейлист PLS (*.pls)</translation>
    </message>
    <message>
        <source>Stations exported to %1</source>
        <translation>Станции экспортированы в %1</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::TfrmMain</name>
    <message>
        <source>Genre:</source>
        <translation>Жанр:</translation>
    </message>
    <message>
        <source>Stream url:</source>
        <translation>Адрес потока:</translation>
    </message>
    <message>
        <source>Click to visit</source>
        <translation>Нажмите, чтобы открыть</translation>
    </message>
    <message>
        <source>About radio station</source>
        <translation>О радиостанции</translation>
    </message>
    <message>
        <source>Station list is empty!</source>
        <translation>Список станций пуст!</translation>
    </message>
    <message>
        <source>Station: </source>
        <translation>Станция: </translation>
    </message>
    <message>
        <source>Error while opening %1!</source>
        <translation>Ошибка при открытии %1!</translation>
    </message>
    <message>
        <source>Unknown station</source>
        <translation>Неизвестная станция</translation>
    </message>
    <message>
        <source>This station cannot be recorded.</source>
        <translation>Эту станцию нельзя записать.</translation>
    </message>
    <message>
        <source>Now playing:</source>
        <translation>Сейчас играет:</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Sleep timer</source>
        <translation>Таймер сна</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n минута</numerusform>
            <numerusform>%n минуты</numerusform>
            <numerusform>%n минут</numerusform>
        </translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Станции</translation>
    </message>
    <message>
        <source>(no stations)</source>
        <translation>(нет станций)</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Идёт запись</translation>
    </message>
    <message numerus="yes">
        <source>Sleep in %n min</source>
        <translation>
            <numerusform>Сон через %n мин</numerusform>
            <numerusform>Сон через %n мин</numerusform>
            <numerusform>Сон через %n мин</numerusform>
        </translation>
    </message>
    <message>
        <source>Sleep: fading out</source>
        <translation>Сон: затухание</translation>
    </message>
    <message>
        <source>An incorrect version of BASS.DLL was loaded</source>
        <translation>Загружена неверная версия BASS.DLL</translation>
    </message>
    <message>
        <source>Can&apos;t initialize device</source>
        <translation>Не удалось инициализировать устройство</translation>
    </message>
    <message>
        <source>Loading: 0 %</source>
        <translation>Загрузка: 0 %</translation>
    </message>
    <message>
        <source>Loading: %1 %</source>
        <translation>Загрузка: %1 %</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Connection lost: the station stopped sending.</source>
        <translation>Связь потеряна: станция перестала вещать.</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Подключение…</translation>
    </message>
    <message>
        <source>Loading: </source>
        <translation>Загрузка: </translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Дальше</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Error changing volume!</source>
        <translation>Ошибка при изменении громкости!</translation>
    </message>
    <message>
        <source>Error while taking hint for volume fader!</source>
        <translation>Ошибка подсказки регулятора громкости!</translation>
    </message>
    <message>
        <source>Orvanta - internet radio client by Morvessa</source>
        <translation>Orvanta — интернет-радио от Morvessa</translation>
    </message>
    <message>
        <source>Click to copy to clipboard</source>
        <translation>Нажмите, чтобы скопировать</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Играть</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>Add station</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Add online radio station to playlist...</source>
        <translation>Добавить интернет-радиостанцию в список...</translation>
    </message>
    <message>
        <source>Widget</source>
        <translation>Виджет</translation>
    </message>
    <message>
        <source>Hide to tray and show widget</source>
        <translation>Свернуть в трей и показать виджет</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Скр.</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>About this software...</source>
        <translation>О программе...</translation>
    </message>
    <message>
        <source>Hide on start</source>
        <translation>Скрывать при запуске</translation>
    </message>
    <message>
        <source>Don&apos;t hide on start</source>
        <translation>Не скрывать при запуске</translation>
    </message>
    <message>
        <source>Desktop widget</source>
        <translation>Виджет на рабочем столе</translation>
    </message>
    <message>
        <source>No desktop widget</source>
        <translation>Без виджета</translation>
    </message>
    <message>
        <source>AutoPlay</source>
        <translation>Автовоспроизведение</translation>
    </message>
    <message>
        <source>No AutoPlay</source>
        <translation>Без автовоспроизведения</translation>
    </message>
    <message>
        <source>Run with Windows</source>
        <translation>Запуск с системой</translation>
    </message>
    <message>
        <source>Don&apos;t run with Windows</source>
        <translation>Не запускать с системой</translation>
    </message>
    <message>
        <source>Show tray icon</source>
        <translation>Значок в трее</translation>
    </message>
    <message>
        <source>Hide tray icon</source>
        <translation>Без значка в трее</translation>
    </message>
    <message>
        <source>Orvanta v.</source>
        <translation>Orvanta v.</translation>
    </message>
    <message>
        <source>Visit our homepage!</source>
        <translation>Посетите наш сайт!</translation>
    </message>
    <message>
        <source>Trying to hack windows paint fader control!</source>
        <translation>Не удалось дорисовать регулятор громкости!</translation>
    </message>
    <message>
        <source>Show\hide main window</source>
        <translation>Показать\скрыть главное окно</translation>
    </message>
    <message>
        <source>Reset position</source>
        <translation>Сбросить положение</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Удалить выбранную</translation>
    </message>
    <message>
        <source>Add new station</source>
        <translation>Добавить станцию</translation>
    </message>
    <message>
        <source>Edit manually...</source>
        <translation>Изменить вручную...</translation>
    </message>
    <message>
        <source>Edit station...</source>
        <translation>Изменить станцию...</translation>
    </message>
    <message>
        <source>The title now playing; click to copy it</source>
        <translation>Название того, что сейчас играет; нажмите, чтобы скопировать</translation>
    </message>
    <message>
        <source>The station&apos;s genre; click to copy it</source>
        <translation>Жанр станции; нажмите, чтобы скопировать</translation>
    </message>
    <message>
        <source>The station&apos;s homepage; click to open it</source>
        <translation>Сайт станции; нажмите, чтобы открыть</translation>
    </message>
    <message>
        <source>Hide the window; the tray icon brings it back</source>
        <translation>Скрыть окно; значок в трее вернёт его</translation>
    </message>
    <message>
        <source>Enter plays the selected station, Delete removes it</source>
        <translation>Enter — играть выбранную станцию, Delete — удалить её</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Громкость</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Спектр</translation>
    </message>
    <message>
        <source>Moving bars of the sound&apos;s frequencies</source>
        <translation>Движущиеся полосы частот звука</translation>
    </message>
    <message>
        <source>Orvanta logo</source>
        <translation>Логотип Orvanta</translation>
    </message>
    <message>
        <source>Click to copy the version</source>
        <translation>Нажмите, чтобы скопировать версию</translation>
    </message>
    <message>
        <source>Opens the maker&apos;s homepage</source>
        <translation>Открывает сайт автора</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>Буфер</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Остановлено</translation>
    </message>
    <message>
        <source>Buffering</source>
        <translation>Буферизация</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Играет</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>playing</source>
        <translation>играет</translation>
    </message>
</context>
<context>
    <name>orvanta::TfrmPlaylist</name>
    <message>
        <source>Add to playlist...</source>
        <translation>Добавить в список...</translation>
    </message>
    <message>
        <source>Station:</source>
        <translation>Станция:</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>Название станции</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>Адрес:</translation>
    </message>
    <message>
        <source>Station URL:</source>
        <translation>Адрес станции:</translation>
    </message>
    <message>
        <source>Add station</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Edit manually...</source>
        <translation>Вручную...</translation>
    </message>
    <message>
        <source>Open ini file in text editor to edit settings manually.
After editing the file you must restart application.
Be carefull!</source>
        <translation>Открыть ini-файл в текстовом редакторе, чтобы изменить настройки вручную.
После правки файла перезапустите программу.
Будьте осторожны!</translation>
    </message>
    <message>
        <source>Edit station</source>
        <translation>Изменить станцию</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>All fields can&apos;t be empty!</source>
        <translation>Все поля должны быть заполнены!</translation>
    </message>
    <message>
        <source>This station name can&apos;t be stored: it must not contain &quot;=&quot; or line breaks, start with &quot;[&quot; or &quot;;&quot;, or begin or end with a quote.</source>
        <translation>Это название нельзя сохранить: оно не должно содержать «=» или переносы строк, начинаться с «[» или «;», начинаться или заканчиваться кавычкой.</translation>
    </message>
    <message>
        <source>This URL can&apos;t be stored: it must not contain line breaks or be enclosed in quotes.</source>
        <translation>Этот адрес нельзя сохранить: он не должен содержать переносы строк или быть заключён в кавычки.</translation>
    </message>
    <message>
        <source>Only http:// and https:// addresses can be played. Please enter the station&apos;s stream URL, such as http://example.com:8000/stream.</source>
        <translation>Воспроизводятся только адреса http:// и https://. Введите адрес потока станции, например http://example.com:8000/stream.</translation>
    </message>
    <message>
        <source>Station already exists!</source>
        <translation>Такая станция уже есть!</translation>
    </message>
    <message>
        <source>Error while opening %1!</source>
        <translation>Ошибка при открытии %1!</translation>
    </message>
</context>
<context>
    <name>orvanta::TfrmWidget</name>
    <message>
        <source>Orvanta - internet radio client by Morvessa [widget]</source>
        <translation>Orvanta — интернет-радио от Morvessa [виджет]</translation>
    </message>
    <message>
        <source>Orvanta - internet radio client by Morvessa</source>
        <translation>Orvanta — интернет-радио от Morvessa</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Играть</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>Previous station</source>
        <translation>Предыдущая станция</translation>
    </message>
    <message>
        <source>Next station</source>
        <translation>Следующая станция</translation>
    </message>
    <message>
        <source>Show\hide main window</source>
        <translation>Показать\скрыть главное окно</translation>
    </message>
    <message>
        <source>Now playing:</source>
        <translation>Сейчас играет:</translation>
    </message>
    <message>
        <source>Click to copy to clipboard</source>
        <translation>Нажмите, чтобы скопировать</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Идёт запись</translation>
    </message>
    <message>
        <source>The title now playing; click to copy it</source>
        <translation>Название того, что сейчас играет; нажмите, чтобы скопировать</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Спектр</translation>
    </message>
    <message>
        <source>Moving bars of the sound&apos;s frequencies</source>
        <translation>Движущиеся полосы частот звука</translation>
    </message>
</context>
<context>
    <name>orvanta::TitleHistory</name>
    <message>
        <source>The title history could not be read:
%1
(%2)
This time the titles are kept only until Orvanta ends.</source>
        <translation>Историю названий не удалось прочитать:
%1
(%2)
На этот раз названия хранятся только до выхода из Orvanta.</translation>
    </message>
    <message>
        <source>The title history could not be read. It was moved to
%1
and a new one was started.</source>
        <translation>Историю названий не удалось прочитать. Она перемещена в
%1
и начата новая.</translation>
    </message>
</context>
<context>
    <name>orvanta::VersionLabel</name>
    <message>
        <source>Version has been copied to clipboard!</source>
        <translation>Версия скопирована в буфер обмена!</translation>
    </message>
</context>
<context>
    <name>orvanta::desktop::DesktopIntegration</name>
    <message>
        <source>Title notifications</source>
        <translation>Уведомления о названиях</translation>
    </message>
</context>
<context>
    <name>orvanta::laptop::LaptopServices</name>
    <message>
        <source>Waiting for the network</source>
        <translation>Ожидание сети</translation>
    </message>
    <message>
        <source>Playing a radio station</source>
        <translation>Играет радиостанция</translation>
    </message>
    <message>
        <source>Closing the stream before the sleep</source>
        <translation>Закрытие потока перед сном</translation>
    </message>
    <message>
        <source>Keep the computer awake while playing</source>
        <translation>Не давать компьютеру засыпать во время игры</translation>
    </message>
</context>
</TS>
