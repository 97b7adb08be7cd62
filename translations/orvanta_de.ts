<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>orvanta::AboutBox</name>
    <message>
        <source>] - internet radio client by Morvessa.</source>
        <translation>] – Internetradio von Morvessa.</translation>
    </message>
    <message>
        <source>Icons: drawn for Orvanta by Morvessa (menu and button pictures), Orvanta logo by Morvessa.</source>
        <translation>Symbole: für Orvanta gezeichnet von Morvessa (Menü- und Schaltflächenbilder), Orvanta-Logo von Morvessa.</translation>
    </message>
    <message>
        <source>Made by Morvessa. Orvanta is free software; streams belong to their stations.</source>
        <translation>Gemacht von Morvessa. Orvanta ist freie Software; die Streams gehören ihren Sendern.</translation>
    </message>
</context>
<context>
    <name>orvanta::CoreTexts</name>
    <message>
        <source>Now playing: </source>
        <translation>Es läuft: </translation>
    </message>
    <message>
        <source>Genre: </source>
        <translation>Genre: </translation>
    </message>
    <message>
        <source>Stream url: </source>
        <translation>Stream-URL: </translation>
    </message>
    <message>
        <source>Click to visit </source>
        <translation>Zum Öffnen klicken </translation>
    </message>
    <message>
        <source>Station: </source>
        <translation>Sender: </translation>
    </message>
    <message>
        <source>Reason: </source>
        <translation>Grund: </translation>
    </message>
    <message>
        <source>(error code: </source>
        <translation>(Fehlercode: </translation>
    </message>
    <message>
        <source>Out of memory.</source>
        <translation>Nicht genug Speicher.</translation>
    </message>
    <message>
        <source>The stream could not be opened.</source>
        <translation>Der Stream konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The sound output is not ready.</source>
        <translation>Die Audioausgabe ist nicht bereit.</translation>
    </message>
    <message>
        <source>The secure (TLS) connection failed.</source>
        <translation>Die sichere (TLS-)Verbindung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Only http: and https: addresses can be played.</source>
        <translation>Nur http:- und https:-Adressen können abgespielt werden.</translation>
    </message>
    <message>
        <source>The server refused access to the stream.</source>
        <translation>Der Server hat den Zugriff auf den Stream verweigert.</translation>
    </message>
    <message>
        <source>Timed out: the server did not answer in time.</source>
        <translation>Zeitüberschreitung: Der Server hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>Not an audio stream.</source>
        <translation>Kein Audiostream.</translation>
    </message>
    <message>
        <source>No decoder for the stream&apos;s format.</source>
        <translation>Kein Decoder für das Format des Streams.</translation>
    </message>
    <message>
        <source>The stream could not be started.</source>
        <translation>Der Stream konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>keine Adresse</translation>
    </message>
    <message>
        <source>not http(s)</source>
        <translation>kein http(s)</translation>
    </message>
    <message>
        <source>too long</source>
        <translation>zu lang</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>Addresses tried, in order:</source>
        <translation>Versuchte Adressen, der Reihe nach:</translation>
    </message>
    <message>
        <source>Timed out: the server stopped sending.</source>
        <translation>Zeitüberschreitung: Der Server sendet nicht mehr.</translation>
    </message>
    <message numerus="yes">
        <source>Timed out: the server did not answer within %n s.</source>
        <translation>
            <numerusform>Zeitüberschreitung: Der Server hat nicht innerhalb von %n s geantwortet.</numerusform>
            <numerusform>Zeitüberschreitung: Der Server hat nicht innerhalb von %n s geantwortet.</numerusform>
        </translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a valid HTTP response (its headers are too long).</source>
        <translation>Die Antwort des Servers ist keine gültige HTTP-Antwort (ihre Kopfzeilen sind zu lang).</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection to the station: HTTP %2 (proxy authentication required).</source>
        <translation>Der Proxy %1 hat die Verbindung zum Sender abgelehnt: HTTP %2 (Proxy-Anmeldung erforderlich).</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection to the station: HTTP %2.</source>
        <translation>Der Proxy %1 hat die Verbindung zum Sender abgelehnt: HTTP %2.</translation>
    </message>
    <message>
        <source>Proxy not found: the name of the proxy %1 could not be resolved.</source>
        <translation>Proxy nicht gefunden: Der Name des Proxys %1 konnte nicht aufgelöst werden.</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection (nothing accepts connections there).</source>
        <translation>Der Proxy %1 hat die Verbindung abgelehnt (dort nimmt nichts Verbindungen an).</translation>
    </message>
    <message>
        <source>Could not connect to the proxy %1 (%2).</source>
        <translation>Keine Verbindung zum Proxy %1 möglich (%2).</translation>
    </message>
    <message>
        <source>The proxy %1 refused the connection to the station (%2).</source>
        <translation>Der Proxy %1 hat die Verbindung zum Sender abgelehnt (%2).</translation>
    </message>
    <message>
        <source>The server closed the connection.</source>
        <translation>Der Server hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <source>Host not found: the server&apos;s name could not be resolved (%1).</source>
        <translation>Host nicht gefunden: Der Name des Servers konnte nicht aufgelöst werden (%1).</translation>
    </message>
    <message>
        <source>Connection refused: nothing accepts connections at this address and port.</source>
        <translation>Verbindung abgelehnt: An dieser Adresse und diesem Port nimmt nichts Verbindungen an.</translation>
    </message>
    <message>
        <source>Could not connect to the server (%1).</source>
        <translation>Keine Verbindung zum Server möglich (%1).</translation>
    </message>
    <message>
        <source>The server refused the stream: HTTP %1.</source>
        <translation>Der Server hat den Stream verweigert: HTTP %1.</translation>
    </message>
    <message>
        <source>TLS certificate rejected: the server&apos;s certificate could not be verified (%1).</source>
        <translation>TLS-Zertifikat abgelehnt: Das Zertifikat des Servers konnte nicht geprüft werden (%1).</translation>
    </message>
    <message>
        <source>The secure (TLS) connection failed (%1).</source>
        <translation>Die sichere (TLS-)Verbindung ist fehlgeschlagen (%1).</translation>
    </message>
    <message>
        <source>Too many redirects.</source>
        <translation>Zu viele Weiterleitungen.</translation>
    </message>
    <message>
        <source>The server closed the connection without an answer.</source>
        <translation>Der Server hat die Verbindung ohne Antwort geschlossen.</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a valid HTTP response (%1).</source>
        <translation>Die Antwort des Servers ist keine gültige HTTP-Antwort (%1).</translation>
    </message>
    <message>
        <source>The Proxy setting is not a proxy address (http://host:port or socks5h://host:port).</source>
        <translation>Die Einstellung Proxy ist keine Proxy-Adresse (http://host:port oder socks5h://host:port).</translation>
    </message>
    <message>
        <source>No decoder for this audio format (content type %1).</source>
        <translation>Kein Decoder für dieses Audioformat (Inhaltstyp %1).</translation>
    </message>
    <message>
        <source>Not an audio stream: the server sent content type %1.</source>
        <translation>Kein Audiostream: Der Server hat den Inhaltstyp %1 gesendet.</translation>
    </message>
    <message>
        <source>Timed out: the stream&apos;s audio format was not known in time.</source>
        <translation>Zeitüberschreitung: Das Audioformat des Streams war nicht rechtzeitig bekannt.</translation>
    </message>
    <message>
        <source>Too many playlists and addresses to follow.</source>
        <translation>Zu viele Playlists und Adressen zum Verfolgen.</translation>
    </message>
    <message>
        <source>The HLS playlist could not be read.</source>
        <translation>Die HLS-Playlist konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Playlists nest too deeply.</source>
        <translation>Die Playlists sind zu tief verschachtelt.</translation>
    </message>
    <message>
        <source>The playlist names no station that could be played.</source>
        <translation>Die Playlist nennt keinen Sender, der sich abspielen ließe.</translation>
    </message>
    <message>
        <source>Not tried: the time limit for starting the station had passed.</source>
        <translation>Nicht versucht: Die Zeit für den Start des Senders war abgelaufen.</translation>
    </message>
    <message>
        <source>Timed out: the time limit passed before the playlist&apos;s addresses could be tried.</source>
        <translation>Zeitüberschreitung: Die Zeit lief ab, bevor die Adressen der Playlist versucht werden konnten.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>Timed out: the HLS station sent no playable segment in time.</source>
        <translation>Zeitüberschreitung: Der HLS-Sender hat nicht rechtzeitig ein abspielbares Segment gesendet.</translation>
    </message>
    <message>
        <source>The HLS playlist or one of its segments could not be loaded.</source>
        <translation>Die HLS-Playlist oder eines ihrer Segmente konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Timed out while loading the HLS playlist or a segment.</source>
        <translation>Zeitüberschreitung beim Laden der HLS-Playlist oder eines Segments.</translation>
    </message>
    <message>
        <source>The HLS segments are encrypted in a way that cannot be played.</source>
        <translation>Die HLS-Segmente sind auf eine Weise verschlüsselt, die sich nicht abspielen lässt.</translation>
    </message>
    <message>
        <source>The HLS playlist holds no playable audio.</source>
        <translation>Die HLS-Playlist enthält kein abspielbares Audio.</translation>
    </message>
    <message>
        <source>The HLS station could not be played.</source>
        <translation>Der HLS-Sender konnte nicht abgespielt werden.</translation>
    </message>
    <message numerus="yes">
        <source>Recording stopped: it has made %n files, as many as one recording may make.</source>
        <translation>
            <numerusform>Aufnahme beendet: Sie hat %n Datei angelegt, so viele, wie eine Aufnahme anlegen darf.</numerusform>
            <numerusform>Aufnahme beendet: Sie hat %n Dateien angelegt, so viele, wie eine Aufnahme anlegen darf.</numerusform>
        </translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>Aufnahme beendet: %1</translation>
    </message>
    <message>
        <source>Cannot create the recording folder %1: %2</source>
        <translation>Der Aufnahmeordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>This stream cannot be recorded.</source>
        <translation>Dieser Stream kann nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>Unsupported audio format for recording.</source>
        <translation>Dieses Audioformat kann nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>This FFmpeg has no Opus encoder.</source>
        <translation>Dieses FFmpeg hat keinen Opus-Encoder.</translation>
    </message>
    <message>
        <source>Cannot set up an Ogg file: %1</source>
        <translation>Die Ogg-Datei kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>Cannot set up an Ogg file.</source>
        <translation>Die Ogg-Datei kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Cannot start the Opus encoder: %1</source>
        <translation>Der Opus-Encoder kann nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Cannot resample the audio for recording.</source>
        <translation>Das Audio kann für die Aufnahme nicht umgerechnet werden.</translation>
    </message>
    <message>
        <source>Could not find the station directory&apos;s servers (the DNS lookup failed). Check your internet connection.</source>
        <translation>Die Server des Senderverzeichnisses wurden nicht gefunden (die DNS-Abfrage ist fehlgeschlagen). Prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>Could not connect to the station directory. Check your internet connection.</source>
        <translation>Keine Verbindung zum Senderverzeichnis möglich. Prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>The station directory did not answer in time.</source>
        <translation>Das Senderverzeichnis hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The station directory answered with an error (HTTP %1).</source>
        <translation>Das Senderverzeichnis hat mit einem Fehler geantwortet (HTTP %1).</translation>
    </message>
    <message>
        <source>The station directory&apos;s answer was too large and was not read.</source>
        <translation>Die Antwort des Senderverzeichnisses war zu groß und wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>The station directory&apos;s answer could not be read (it is not valid JSON).</source>
        <translation>Die Antwort des Senderverzeichnisses konnte nicht gelesen werden (sie ist kein gültiges JSON).</translation>
    </message>
    <message>
        <source>The station directory&apos;s answer could not be read (it is not a list of stations).</source>
        <translation>Die Antwort des Senderverzeichnisses konnte nicht gelesen werden (sie ist keine Senderliste).</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>In %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: %1</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: %1</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: it holds a line break or a NUL character</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: Er enthält einen Zeilenumbruch oder ein NUL-Zeichen</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the section name is empty</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: Der Abschnittsname ist leer</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the section name holds &quot;]&quot;</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: Der Abschnittsname enthält „]“</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the name is empty</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: Der Name ist leer</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the name holds &quot;=&quot;</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: Der Name enthält „=“</translation>
    </message>
    <message>
        <source>This text cannot be stored in the settings file: the name starts with &quot;[&quot; or &quot;;&quot;</source>
        <translation>Dieser Text kann nicht in der Einstellungsdatei gespeichert werden: Der Name beginnt mit „[“ oder „;“</translation>
    </message>
    <message>
        <source> Proxy: %1.</source>
        <translation> Proxy: %1.</translation>
    </message>
</context>
<context>
    <name>orvanta::EvenLoudness</name>
    <message>
        <source>Even out loudness</source>
        <translation>Lautstärke angleichen</translation>
    </message>
</context>
<context>
    <name>orvanta::FindStationsWindow</name>
    <message>
        <source>No stations found</source>
        <translation>Keine Sender gefunden</translation>
    </message>
    <message>
        <source>✓ in list</source>
        <translation>✓ in der Liste</translation>
    </message>
    <message>
        <source>Find stations</source>
        <translation>Sender suchen</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>Sendername</translation>
    </message>
    <message>
        <source>Tag (e.g. jazz)</source>
        <translation>Tag (z. B. jazz)</translation>
    </message>
    <message>
        <source>Country code</source>
        <translation>Ländercode</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Land</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Popularity</source>
        <translation>Beliebtheit</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Listen</source>
        <translation>Anhören</translation>
    </message>
    <message>
        <source>Add station</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Type a station name, a tag, a country code or a language.</source>
        <translation>Geben Sie einen Sendernamen, ein Tag, einen Ländercode oder eine Sprache ein.</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>Loading more...</source>
        <translation>Weitere werden geladen...</translation>
    </message>
    <message numerus="yes">
        <source>%n stations</source>
        <translation>
            <numerusform>%n Sender</numerusform>
            <numerusform>%n Sender</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %n entries without a name or an http(s) address were skipped</source>
        <translation>
            <numerusform>; %n Eintrag ohne Namen oder http(s)-Adresse übersprungen</numerusform>
            <numerusform>; %n Einträge ohne Namen oder http(s)-Adresse übersprungen</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already in your station list.</source>
        <translation>„%1“ ist bereits in Ihrer Senderliste.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; can&apos;t be stored: its address can&apos;t be kept in the settings file.</source>
        <translation>„%1“ kann nicht gespeichert werden: Die Adresse lässt sich nicht in der Einstellungsdatei ablegen.</translation>
    </message>
    <message>
        <source>Added &quot;%1&quot; to your station list.</source>
        <translation>„%1“ wurde zu Ihrer Senderliste hinzugefügt.</translation>
    </message>
    <message>
        <source>Stations found</source>
        <translation>Gefundene Sender</translation>
    </message>
    <message>
        <source>Enter listens to the selected station, Ctrl+Enter adds it to your list</source>
        <translation>Eingabe spielt den gewählten Sender an, Strg+Eingabe fügt ihn zur Liste hinzu</translation>
    </message>
    <message>
        <source>Search status</source>
        <translation>Suchstatus</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>orvanta::HistoryActions</name>
    <message>
        <source>History...</source>
        <translation>Verlauf...</translation>
    </message>
</context>
<context>
    <name>orvanta::HistoryModel</name>
    <message>
        <source>Started</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Played</source>
        <translation>Gespielt</translation>
    </message>
</context>
<context>
    <name>orvanta::HistoryWindow</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Filter by title or station</source>
        <translation>Nach Titel oder Sender filtern</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Search the web</source>
        <translation>Im Web suchen</translation>
    </message>
    <message>
        <source>Export as CSV...</source>
        <translation>Als CSV exportieren...</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Remove every title from the history?</source>
        <translation>Alle Titel aus dem Verlauf entfernen?</translation>
    </message>
    <message>
        <source>All stations</source>
        <translation>Alle Sender</translation>
    </message>
    <message numerus="yes">
        <source>%n titles</source>
        <translation>
            <numerusform>%n Titel</numerusform>
            <numerusform>%n Titel</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n titles</source>
        <translation>
            <numerusform>%1 von %n Titel</numerusform>
            <numerusform>%1 von %n Titeln</numerusform>
        </translation>
    </message>
    <message>
        <source>The search address is not a web address:
</source>
        <translation>Die Suchadresse ist keine Webadresse:
</translation>
    </message>
    <message>
        <source>Export history</source>
        <translation>Verlauf exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Shows the titles of one station only</source>
        <translation>Zeigt nur die Titel eines Senders</translation>
    </message>
    <message>
        <source>Titles played</source>
        <translation>Gespielte Titel</translation>
    </message>
    <message>
        <source>Number of titles</source>
        <translation>Anzahl der Titel</translation>
    </message>
</context>
<context>
    <name>orvanta::ImportReport</name>
    <message>
        <source>Stations added: %1
Already in the list: %2
Refused: %3</source>
        <translation>Hinzugefügte Sender: %1
Bereits in der Liste: %2
Abgelehnt: %3</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvanta::OutputDeviceMenu</name>
    <message>
        <source>Output device</source>
        <translation>Ausgabegerät</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>The output device &quot;%1&quot; is gone: playing on the default device.</source>
        <translation>Das Ausgabegerät &quot;%1&quot; ist weg: Wiedergabe auf dem Standardgerät.</translation>
    </message>
    <message>
        <source>Playing on the output device &quot;%1&quot; again.</source>
        <translation>Wiedergabe wieder auf dem Ausgabegerät &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>orvanta::Program</name>
    <message>
        <source>Orvanta alredy running from this folder!</source>
        <translation>Orvanta läuft bereits aus diesem Ordner!</translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Anwendungsfehler</translation>
    </message>
    <message>
        <source>The single-instance guard could not be created.
%1</source>
        <translation>Die Sperre gegen einen zweiten Start konnte nicht angelegt werden.
%1</translation>
    </message>
    <message>
        <source>Orvanta - internet radio client by Morvessa</source>
        <translation>Orvanta – Internetradio von Morvessa</translation>
    </message>
</context>
<context>
    <name>orvanta::StationDirectoryActions</name>
    <message>
        <source>Find stations...</source>
        <translation>Sender suchen...</translation>
    </message>
    <message>
        <source>Import stations...</source>
        <translation>Sender importieren...</translation>
    </message>
    <message>
        <source>Export stations...</source>
        <translation>Sender exportieren...</translation>
    </message>
    <message>
        <source>Import stations</source>
        <translation>Sender importieren</translation>
    </message>
    <message>
        <source>Playlists (*.m3u *.m3u8 *.pls *.xspf);;All files (*)</source>
        <translation>Wiedergabelisten (*.m3u *.m3u8 *.pls *.xspf);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is larger than 4 MiB and was not read.</source>
        <translation>%1 ist größer als 4 MiB und wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>%1 is not an M3U, PLS or XSPF playlist.</source>
        <translation>%1 ist keine M3U-, PLS- oder XSPF-Wiedergabeliste.</translation>
    </message>
    <message>
        <source>Export stations</source>
        <translation>Sender exportieren</translation>
    </message>
    <message>
        <source>M3U8 playlist (*.m3u8 *.m3u);;PLS playlist (*.pls)</source>
        <translation>M3U8-Wiedergabeliste (*.m3u8 *.m3u);;PLS-Wiedergabeliste (*.pls)</translation>
    </message>
    <message>
        <source>Stations exported to %1</source>
        <translation>Sender nach %1 exportiert</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::TfrmMain</name>
    <message>
        <source>Genre:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <source>Stream url:</source>
        <translation>Stream-URL:</translation>
    </message>
    <message>
        <source>Click to visit</source>
        <translation>Zum Öffnen klicken</translation>
    </message>
    <message>
        <source>About radio station</source>
        <translation>Über den Sender</translation>
    </message>
    <message>
        <source>Station list is empty!</source>
        <translation>Die Senderliste ist leer!</translation>
    </message>
    <message>
        <source>Station: </source>
        <translation>Sender: </translation>
    </message>
    <message>
        <source>Error while opening %1!</source>
        <translation>Fehler beim Öffnen von %1!</translation>
    </message>
    <message>
        <source>Unknown station</source>
        <translation>Unbekannter Sender</translation>
    </message>
    <message>
        <source>This station cannot be recorded.</source>
        <translation>Dieser Sender kann nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>Now playing:</source>
        <translation>Es läuft:</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Sleep timer</source>
        <translation>Schlaf-Timer</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>(no stations)</source>
        <translation>(keine Sender)</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufnahme läuft</translation>
    </message>
    <message numerus="yes">
        <source>Sleep in %n min</source>
        <translation>
            <numerusform>Schlafen in %n Min.</numerusform>
            <numerusform>Schlafen in %n Min.</numerusform>
        </translation>
    </message>
    <message>
        <source>Sleep: fading out</source>
        <translation>Schlafen: wird ausgeblendet</translation>
    </message>
    <message>
        <source>An incorrect version of BASS.DLL was loaded</source>
        <translation>Eine falsche Version von BASS.DLL wurde geladen</translation>
    </message>
    <message>
        <source>Can&apos;t initialize device</source>
        <translation>Gerät kann nicht initialisiert werden</translation>
    </message>
    <message>
        <source>Loading: 0 %</source>
        <translation>Lädt: 0 %</translation>
    </message>
    <message>
        <source>Loading: %1 %</source>
        <translation>Lädt: %1 %</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Connection lost: the station stopped sending.</source>
        <translation>Verbindung verloren: Der Sender sendet nicht mehr.</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Verbinden…</translation>
    </message>
    <message>
        <source>Loading: </source>
        <translation>Lädt: </translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Error changing volume!</source>
        <translation>Fehler beim Ändern der Lautstärke!</translation>
    </message>
    <message>
        <source>Error while taking hint for volume fader!</source>
        <translation>Fehler beim Hinweis des Lautstärkereglers!</translation>
    </message>
    <message>
        <source>Orvanta - internet radio client by Morvessa</source>
        <translation>Orvanta – Internetradio von Morvessa</translation>
    </message>
    <message>
        <source>Click to copy to clipboard</source>
        <translation>Zum Kopieren klicken</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Add station</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add online radio station to playlist...</source>
        <translation>Internetradiosender zur Liste hinzufügen...</translation>
    </message>
    <message>
        <source>Widget</source>
        <translation>Widget</translation>
    </message>
    <message>
        <source>Hide to tray and show widget</source>
        <translation>In den Infobereich und Widget zeigen</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Weg</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>About this software...</source>
        <translation>Über dieses Programm...</translation>
    </message>
    <message>
        <source>Hide on start</source>
        <translation>Beim Start ausblenden</translation>
    </message>
    <message>
        <source>Don&apos;t hide on start</source>
        <translation>Beim Start nicht ausblenden</translation>
    </message>
    <message>
        <source>Desktop widget</source>
        <translation>Desktop-Widget</translation>
    </message>
    <message>
        <source>No desktop widget</source>
        <translation>Kein Desktop-Widget</translation>
    </message>
    <message>
        <source>AutoPlay</source>
        <translation>Auto-Wiedergabe</translation>
    </message>
    <message>
        <source>No AutoPlay</source>
        <translation>Keine Auto-Wiedergabe</translation>
    </message>
    <message>
        <source>Run with Windows</source>
        <translation>Mit System starten</translation>
    </message>
    <message>
        <source>Don&apos;t run with Windows</source>
        <translation>Nicht mit System starten</translation>
    </message>
    <message>
        <source>Show tray icon</source>
        <translation>Symbol im Infobereich</translation>
    </message>
    <message>
        <source>Hide tray icon</source>
        <translation>Kein Symbol im Infobereich</translation>
    </message>
    <message>
        <source>Orvanta v.</source>
        <translation>Orvanta v.</translation>
    </message>
    <message>
        <source>Visit our homepage!</source>
        <translation>Besuchen Sie unsere Website!</translation>
    </message>
    <message>
        <source>Trying to hack windows paint fader control!</source>
        <translation>Der Lautstärkeregler konnte nicht gezeichnet werden!</translation>
    </message>
    <message>
        <source>Show\hide main window</source>
        <translation>Hauptfenster zeigen\verbergen</translation>
    </message>
    <message>
        <source>Reset position</source>
        <translation>Position zurücksetzen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Auswahl löschen</translation>
    </message>
    <message>
        <source>Add new station</source>
        <translation>Neuen Sender hinzufügen</translation>
    </message>
    <message>
        <source>Edit manually...</source>
        <translation>Von Hand bearbeiten...</translation>
    </message>
    <message>
        <source>Edit station...</source>
        <translation>Sender bearbeiten...</translation>
    </message>
    <message>
        <source>The title now playing; click to copy it</source>
        <translation>Der laufende Titel; zum Kopieren klicken</translation>
    </message>
    <message>
        <source>The station&apos;s genre; click to copy it</source>
        <translation>Das Genre des Senders; zum Kopieren klicken</translation>
    </message>
    <message>
        <source>The station&apos;s homepage; click to open it</source>
        <translation>Die Website des Senders; zum Öffnen klicken</translation>
    </message>
    <message>
        <source>Hide the window; the tray icon brings it back</source>
        <translation>Fenster ausblenden; das Symbol im Infobereich holt es zurück</translation>
    </message>
    <message>
        <source>Enter plays the selected station, Delete removes it</source>
        <translation>Eingabe spielt den gewählten Sender, Entf entfernt ihn</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Spektrum</translation>
    </message>
    <message>
        <source>Moving bars of the sound&apos;s frequencies</source>
        <translation>Bewegte Balken der Tonfrequenzen</translation>
    </message>
    <message>
        <source>Orvanta logo</source>
        <translation>Orvanta-Logo</translation>
    </message>
    <message>
        <source>Click to copy the version</source>
        <translation>Zum Kopieren der Version klicken</translation>
    </message>
    <message>
        <source>Opens the maker&apos;s homepage</source>
        <translation>Öffnet die Website des Herstellers</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>Puffer</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>Buffering</source>
        <translation>Puffern</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>playing</source>
        <translation>spielt</translation>
    </message>
</context>
<context>
    <name>orvanta::TfrmPlaylist</name>
    <message>
        <source>Add to playlist...</source>
        <translation>Zur Liste hinzufügen...</translation>
    </message>
    <message>
        <source>Station:</source>
        <translation>Sender:</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>Sendername</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>Station URL:</source>
        <translation>Sender-URL:</translation>
    </message>
    <message>
        <source>Add station</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit manually...</source>
        <translation>Bearbeiten...</translation>
    </message>
    <message>
        <source>Open ini file in text editor to edit settings manually.
After editing the file you must restart application.
Be carefull!</source>
        <translation>Öffnet die INI-Datei im Texteditor, um die Einstellungen von Hand zu ändern.
Nach dem Bearbeiten muss das Programm neu gestartet werden.
Vorsicht!</translation>
    </message>
    <message>
        <source>Edit station</source>
        <translation>Sender bearbeiten</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>All fields can&apos;t be empty!</source>
        <translation>Alle Felder müssen ausgefüllt sein!</translation>
    </message>
    <message>
        <source>This station name can&apos;t be stored: it must not contain &quot;=&quot; or line breaks, start with &quot;[&quot; or &quot;;&quot;, or begin or end with a quote.</source>
        <translation>Dieser Sendername kann nicht gespeichert werden: Er darf kein „=“ und keine Zeilenumbrüche enthalten, nicht mit „[“ oder „;“ beginnen und nicht mit einem Anführungszeichen beginnen oder enden.</translation>
    </message>
    <message>
        <source>This URL can&apos;t be stored: it must not contain line breaks or be enclosed in quotes.</source>
        <translation>Diese URL kann nicht gespeichert werden: Sie darf keine Zeilenumbrüche enthalten und nicht in Anführungszeichen stehen.</translation>
    </message>
    <message>
        <source>Only http:// and https:// addresses can be played. Please enter the station&apos;s stream URL, such as http://example.com:8000/stream.</source>
        <translation>Nur http://- und https://-Adressen können abgespielt werden. Bitte geben Sie die Stream-URL des Senders ein, etwa http://example.com:8000/stream.</translation>
    </message>
    <message>
        <source>Station already exists!</source>
        <translation>Dieser Sender ist schon vorhanden!</translation>
    </message>
    <message>
        <source>Error while opening %1!</source>
        <translation>Fehler beim Öffnen von %1!</translation>
    </message>
</context>
<context>
    <name>orvanta::TfrmWidget</name>
    <message>
        <source>Orvanta - internet radio client by Morvessa [widget]</source>
        <translation>Orvanta – Internetradio von Morvessa [Widget]</translation>
    </message>
    <message>
        <source>Orvanta - internet radio client by Morvessa</source>
        <translation>Orvanta – Internetradio von Morvessa</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Previous station</source>
        <translation>Vorheriger Sender</translation>
    </message>
    <message>
        <source>Next station</source>
        <translation>Nächster Sender</translation>
    </message>
    <message>
        <source>Show\hide main window</source>
        <translation>Hauptfenster zeigen\verbergen</translation>
    </message>
    <message>
        <source>Now playing:</source>
        <translation>Es läuft:</translation>
    </message>
    <message>
        <source>Click to copy to clipboard</source>
        <translation>Zum Kopieren klicken</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufnahme läuft</translation>
    </message>
    <message>
        <source>The title now playing; click to copy it</source>
        <translation>Der laufende Titel; zum Kopieren klicken</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Spektrum</translation>
    </message>
    <message>
        <source>Moving bars of the sound&apos;s frequencies</source>
        <translation>Bewegte Balken der Tonfrequenzen</translation>
    </message>
</context>
<context>
    <name>orvanta::TitleHistory</name>
    <message>
        <source>The title history could not be read:
%1
(%2)
This time the titles are kept only until Orvanta ends.</source>
        <translation>Der Titelverlauf konnte nicht gelesen werden:
%1
(%2)
Diesmal werden die Titel nur bis zum Beenden von Orvanta behalten.</translation>
    </message>
    <message>
        <source>The title history could not be read. It was moved to
%1
and a new one was started.</source>
        <translation>Der Titelverlauf konnte nicht gelesen werden. Er wurde nach
%1
verschoben und ein neuer begonnen.</translation>
    </message>
</context>
<context>
    <name>orvanta::VersionLabel</name>
    <message>
        <source>Version has been copied to clipboard!</source>
        <translation>Die Version wurde in die Zwischenablage kopiert!</translation>
    </message>
</context>
<context>
    <name>orvanta::desktop::DesktopIntegration</name>
    <message>
        <source>Title notifications</source>
        <translation>Titel-Benachrichtigungen</translation>
    </message>
</context>
<context>
    <name>orvanta::laptop::LaptopServices</name>
    <message>
        <source>Waiting for the network</source>
        <translation>Warten auf das Netzwerk</translation>
    </message>
    <message>
        <source>Playing a radio station</source>
        <translation>Ein Radiosender spielt</translation>
    </message>
    <message>
        <source>Closing the stream before the sleep</source>
        <translation>Stream wird vor dem Ruhezustand geschlossen</translation>
    </message>
    <message>
        <source>Keep the computer awake while playing</source>
        <translation>Computer beim Abspielen wach halten</translation>
    </message>
</context>
</TS>
