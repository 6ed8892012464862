<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name></name>
    <message id="IDS_MainCaption">
        <source>АРМ КЕСТА-С</source>
        <translation>AWP KESTA-C</translation>
    </message>
    <message id="IDS_HintConnect">
        <source>Связь с прибором</source>
        <translation>Connection state</translation>
    </message>
    <message id="IDS_HintSync">
        <source>Синхронизировать архивы</source>
        <translation>Archive syncronization</translation>
    </message>
    <message id="IDS_HintPreview">
        <source>Предварительный просмотр протокола контроля</source>
        <translation>Preview control protocol</translation>
    </message>
    <message id="IDS_HintPrint">
        <source>Печать протокола контроля</source>
        <translation>Print control protocol</translation>
    </message>
    <message id="IDS_HintExportPdf">
        <source>Сохранить протокол контроля в файл PDF</source>
        <translation>Save control protocol as a PDF file</translation>
    </message>
    <message id="IDS_HintScreenShot">
        <source>Снять скриншот КЕСТА-С</source>
        <translation>Take KESTA-C screenshot</translation>
    </message>
    <message id="IDS_MenuTools">
        <source>Инструменты</source>
        <translation>Tools</translation>
    </message>
    <message id="IDS_MenuLanguage">
        <source>Язык</source>
        <translation>Language</translation>
    </message>
    <message id="IDS_MenuSync">
        <source>Синхронизация</source>
        <translation>Syncronization</translation>
    </message>
    <message id="IDS_MenuHelp">
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message id="IDS_AboutCaption">
        <source>О программе...</source>
        <translation>About...</translation>
    </message>
    <message id="IDS_AboutProgName">
        <source>АРМ КЕСТА v1.13</source>
        <translation>AWP KESTA v1.13</translation>
    </message>
    <message id="IDS_DeviceSheet">
        <source>Прибор</source>
        <translation>Device</translation>
    </message>
    <message id="IDS_ImpedanceSheet">
        <source>Импедансный дефектоскоп</source>
        <translation>Impedance flaw detector</translation>
    </message>
    <message id="IDS_EddyCurrentSheet">
        <source>Вихретоковый дефектоскоп</source>
        <translation>Eddy current flaw detector</translation>
    </message>
    <message id="IDS_DeveloperSheet">
        <source>Производство</source>
        <translation>Производство</translation>
    </message>
    <message id="IDS_HintInstall">
        <source>Установить программу</source>
        <translation>Install program</translation>
    </message>
    <message id="IDS_HintRemove">
        <source>Удалить программу</source>
        <translation>Remove program</translation>
    </message>
    <message id="IDS_HintUpdateFileManager">
        <source>Обновить файловый менеджер</source>
        <translation>Update file manager</translation>
    </message>
    <message id="IDS_ColNumber">
        <source>N</source>
        <translation>#</translation>
    </message>
    <message id="IDS_ColName">
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message id="IDS_ColSize">
        <source>Размер, кБ</source>
        <translation>Size, kB</translation>
    </message>
    <message id="IDS_ColVersion">
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message id="IDS_ColLoadDate">
        <source>Дата записи</source>
        <translation>Loading date</translation>
    </message>
    <message id="IDS_ColCreateDate">
        <source>Дата создания</source>
        <translation>Creation date</translation>
    </message>
    <message id="IDS_ProgramsBox">
        <source>Программы</source>
        <translation>Programs</translation>
    </message>
    <message id="IDS_DeviceInfoBox">
        <source>О приборе</source>
        <translation>Device info</translation>
    </message>
    <message id="IDS_ProgTotalCapt">
        <source>Всего программ:</source>
        <translation>Programs installed:</translation>
    </message>
    <message id="IDS_ProgCapacityCapt">
        <source>Объём памяти, кБ:</source>
        <translation>Capacity, kB:</translation>
    </message>
    <message id="IDS_ProgOccupCapt">
        <source>Занято, кБ:</source>
        <translation>Occupied, kB:</translation>
    </message>
    <message id="IDS_ProgFreeCapt">
        <source>Свободно, кБ:</source>
        <translation>Free, kB:</translation>
    </message>
    <message id="IDS_ProgGaugeCapt">
        <source>Заполнение:</source>
        <translation>Filled:</translation>
    </message>
    <message id="IDS_MapBox">
        <source>Карта памяти программ</source>
        <translation>Program memory map</translation>
    </message>
    <message id="IDS_MapKindProgram">
        <source>Код программы</source>
        <translation>Program code</translation>
    </message>
    <message id="IDS_MapKindSettings">
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message id="IDS_MapKindArchive">
        <source>Архив контроля</source>
        <translation>Inspection archive</translation>
    </message>
    <message id="IDS_MapKindFpga">
        <source>Образ ПЛИС</source>
        <translation>FPGA image</translation>
    </message>
    <message id="IDS_MapKindSystem">
        <source>Системные записи</source>
        <translation>System records</translation>
    </message>
    <message id="IDS_MapKindUnknown">
        <source>Неизвестная запись</source>
        <translation>Unknown record</translation>
    </message>
    <message id="IDS_MapDead">
        <source>Удалено</source>
        <translation>Removed</translation>
    </message>
    <message id="IDS_MapTail">
        <source>Свободно</source>
        <translation>Free</translation>
    </message>
    <message id="IDS_MapDamaged">
        <source>Повреждено</source>
        <translation>Damaged</translation>
    </message>
    <message id="IDS_MapStateLive">
        <source>действует</source>
        <translation>live</translation>
    </message>
    <message id="IDS_MapStateRemoved">
        <source>удалена (мёртвое место)</source>
        <translation>removed (dead space)</translation>
    </message>
    <message id="IDS_MapRecordTip">
        <source>%s
Вид: %s
Адрес: %s
Длина: %s байт
Состояние: %s</source>
        <translation>%s
Kind: %s
Address: %s
Length: %s bytes
State: %s</translation>
    </message>
    <message id="IDS_MapTailTip">
        <source>%s
Адрес: %s
Длина: %s байт</source>
        <translation>%s
Address: %s
Length: %s bytes</translation>
    </message>
    <message id="IDS_MapProgramId">
        <source>Программа %s v%s</source>
        <translation>Program %s v%s</translation>
    </message>
    <message id="IDS_MapDefragGainCapt">
        <source>Дефрагментация освободит, кБ:</source>
        <translation>Defragmentation would free, kB:</translation>
    </message>
    <message id="IDS_SerialCapt">
        <source>Серийный номер:</source>
        <translation>Serial number:</translation>
    </message>
    <message id="IDS_MadeAtCapt">
        <source>Дата изготовления:</source>
        <translation>Manufacture date:</translation>
    </message>
    <message id="IDS_LoaderCapt">
        <source>Версия загрузчика:</source>
        <translation>Loader version:</translation>
    </message>
    <message id="IDS_FPGACapt">
        <source>Версия FPGA:</source>
        <translation>FPGA version:</translation>
    </message>
    <message id="IDS_MenuImportParadox">
        <source>Импорт таблицы Paradox...</source>
        <translation>Import a Paradox table...</translation>
    </message>
    <message id="IDS_SelectParadoxTable">
        <source>Выберите таблицу Paradox</source>
        <translation>Choose a Paradox table</translation>
    </message>
    <message id="IDS_ParadoxImported">
        <source>%s: импортировано записей: %s из %s.</source>
        <translation>%s: %s of %s rows imported.</translation>
    </message>
    <message id="IDS_SyncDone">
        <source>Синхронизация завершена, добавлено записей: %s.</source>
        <translation>Synchronisation done, %s rows added.</translation>
    </message>
    <message id="IDS_SyncDoneSkipped">
        <source>Синхронизация завершена, добавлено записей: %s, пропущено повреждённых: %s.</source>
        <translation>Synchronisation done, %s rows added, %s damaged records skipped.</translation>
    </message>
    <message id="IDS_SyncRecordsSkipped">
        <source>Повреждённые записи не читаются и пропущены: %s; остальные записи их архивов сохранены.</source>
        <translation>Damaged records could not be read and were skipped: %s; the other records of their archives were stored.</translation>
    </message>
    <message id="IDS_SyncSkippedRecord">
        <source>%s, архив %s: запись %s (%s)</source>
        <translation>%s, archive %s: record %s (%s)</translation>
    </message>
    <message id="IDS_SyncSkippedName">
        <source>«%s»</source>
        <translation>“%s”</translation>
    </message>
    <message id="IDS_SyncRecordUnnamed">
        <source>название и дата не читаются</source>
        <translation>name and date unreadable</translation>
    </message>
    <message id="IDS_SyncSkippedMore">
        <source>… и ещё %s</source>
        <translation>… and %s more</translation>
    </message>
    <message id="IDS_ResultsTableReadOnly">
        <source>Таблица результатов %s открыта только для чтения (%s).</source>
        <translation>The results table %s is open read-only (%s).</translation>
    </message>
    <message id="IDS_KBUnits">
        <source>кБ</source>
        <translation>kB</translation>
    </message>
    <message id="IDS_CurentItemSink">
        <source>Текуший элемент: %d%%</source>
        <translation>Current item: %d%%</translation>
    </message>
    <message id="IDS_DefragTotalPers">
        <source>Общее выполнение: %d%%</source>
        <translation>Total progress: %d%%</translation>
    </message>
    <message id="IDS_DefragFilePers">
        <source>Перенос файла : %d%%</source>
        <translation>Moving file: %d%%</translation>
    </message>
    <message id="IDS_PackageSink">
        <source>Прошивка пакета:</source>
        <translation>Downloading package :</translation>
    </message>
    <message id="IDS_PackageSinkSize">
        <source>Размер:</source>
        <translation>Size:</translation>
    </message>
    <message id="IDS_ScreenShotTitle">
        <source>КЕСТА-С скриншот</source>
        <translation>KESTA-C screenshot</translation>
    </message>
    <message id="IDS_SaveScreenShot">
        <source>Сохранить скриншот</source>
        <translation>Save screenshot</translation>
    </message>
    <message id="IDS_UpdateScreenShot">
        <source>Обновить скриншот</source>
        <translation>Update screenshot</translation>
    </message>
    <message id="IDS_ScreenShotsIsNotSupported">
        <source>Для снятия скриншотов КЕСТА-С необходимо обновить программу "Файловый менеджер"!</source>
        <translation>In order to take KESTA-C screenshots "File manager" should be updated!</translation>
    </message>
    <message id="IDS_ScreenGeometry">
        <source>Прибор сообщил непригодные размеры экрана: %s x %s, %s байт на точку. Скриншот не снят.</source>
        <translation>The detector reported an unusable screen geometry: %s x %s, %s bytes per pixel. No screenshot was taken.</translation>
    </message>
    <message id="IDS_ScreenShotSaveError">
        <source>Не удалось сохранить скриншот в файл:
%s</source>
        <translation>The screenshot could not be saved to the file:
%s</translation>
    </message>
    <message id="IDS_SyncFlashes">
        <source>Синхронизация флэш образов!</source>
        <translation>Flash images syncronization!</translation>
    </message>
    <message id="IDS_ImageFolderEmpty">
        <source>Укажите папку для образов памяти.</source>
        <translation>Choose the folder for the memory images.</translation>
    </message>
    <message id="IDS_ImageFolderMissing">
        <source>Папка для образов памяти не найдена:
%s</source>
        <translation>The folder for the memory images does not exist:
%s</translation>
    </message>
    <message id="IDS_ImageSizeInvalid">
        <source>Прибор сообщил непригодный размер памяти %s: %s байт. Образы не сохранены.</source>
        <translation>The detector reported an unusable size of memory %s: %s bytes. No images were saved.</translation>
    </message>
    <message id="IDS_ImageWriteFailed">
        <source>Не удалось записать образ памяти в файл:
%s
Прежние образы в папке не изменены.</source>
        <translation>The memory image could not be written to the file:
%s
Earlier images in the folder are unchanged.</translation>
    </message>
    <message id="IDS_ImagesSaved">
        <source>Образы памяти сохранены в папке %s</source>
        <translation>Memory images saved in %s</translation>
    </message>
    <message id="IDS_DeviceIOError">
        <source>Ошибка обмена с прибором.</source>
        <translation>Device communication error.</translation>
    </message>
    <message id="IDS_ButtonOk">
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message id="IDS_ButtonCancel">
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message id="IDS_CorruptChain">
        <source>Память прибора повреждена: цепочка записей нарушена.</source>
        <translation>The detector's memory is damaged: the record chain is broken.</translation>
    </message>
    <message id="IDS_NoSystemProgram">
        <source>На приборе нет системной программы: список программ недоступен. Сначала запишите системное программное обеспечение.</source>
        <translation>The detector has no system program, so it has no program list. Write its system software first.</translation>
    </message>
    <message id="IDS_NoProgramList">
        <source>Список программ прибора не прочитан: установка и удаление программ невозможны. Подключите прибор заново; если ошибка повторится, запишите системное программное обеспечение заново.</source>
        <translation>The detector's program list could not be read, so programs can be neither installed nor removed. Plug the detector in again; if the error stays, write its system software afresh.</translation>
    </message>
    <message id="IDS_NoIdentity">
        <source>Информация о приборе не прочитана: записать её нельзя. Подключите прибор заново.</source>
        <translation>The detector's information record was not read, so it cannot be written. Plug the detector in again.</translation>
    </message>
    <message id="IDS_AttachFailed">
        <source>Не удалось прочитать информацию о подключённом приборе. Работа с ним недоступна до повторного подключения.
%s</source>
        <translation>The information of the attached detector could not be read. It cannot be worked on until it is plugged in again.
%s</translation>
    </message>
    <message id="IDS_NotANumber">
        <source>«%s» не является целым числом.</source>
        <translation>'%s' is not a valid integer value.</translation>
    </message>
    <message id="IDS_NumberOutOfRange">
        <source>Значение %s вне допустимых пределов (%s…%s).</source>
        <translation>The value %s is out of range (%s to %s).</translation>
    </message>
    <message id="IDS_IdentityWritten">
        <source>Данные прибора записаны. Они будут показаны при следующем подключении.</source>
        <translation>Device data written. They are shown at the next attach.</translation>
    </message>
    <message id="IDS_DeviceNoAnswer">
        <source>Прибор не отвечает: %s</source>
        <translation>The detector does not answer: %s</translation>
    </message>
    <message id="IDS_SimMenu">
        <source>Симулятор</source>
        <translation>Simulator</translation>
    </message>
    <message id="IDS_SimPlug">
        <source>Подключить прибор</source>
        <translation>Plug in the detector</translation>
    </message>
    <message id="IDS_SimUnplug">
        <source>Отключить прибор</source>
        <translation>Unplug the detector</translation>
    </message>
    <message id="IDS_SimNotReady">
        <source>Прибор не готов к обмену</source>
        <translation>Detector not ready for service</translation>
    </message>
    <message id="IDS_SimScreenShots">
        <source>Прибор поддерживает скриншоты</source>
        <translation>Detector supports screenshots</translation>
    </message>
    <message id="IDS_SimReset">
        <source>Заменить прибор заготовкой</source>
        <translation>Replace the detector with a preset</translation>
    </message>
    <message id="IDS_SimStatus">
        <source>Симулятор: %s</source>
        <translation>Simulator: %s</translation>
    </message>
    <message id="IDS_SimSaveError">
        <source>Не удалось сохранить состояние симулятора: %s</source>
        <translation>Could not save the simulated detector: %s</translation>
    </message>
    <message id="IDS_RecordSession">
        <source>Записать сеанс для сообщения об ошибке…</source>
        <translation>Record a session for a bug report…</translation>
    </message>
    <message id="IDS_RecordSessionTitle">
        <source>Запись сеанса работы с прибором</source>
        <translation>Record the session with the detector</translation>
    </message>
    <message id="IDS_RecordSessionFilter">
        <source>Записи сеансов (*.session)</source>
        <translation>Session recordings (*.session)</translation>
    </message>
    <message id="IDS_RecordStop">
        <source>Остановить запись</source>
        <translation>Stop recording</translation>
    </message>
    <message id="IDS_RecordStatus">
        <source>● Запись: %s</source>
        <translation>● Recording: %s</translation>
    </message>
    <message id="IDS_RecordStartFailed">
        <source>Не удалось начать запись сеанса: %s</source>
        <translation>Could not start recording the session: %s</translation>
    </message>
    <message id="IDS_RecordCut">
        <source>Запись сеанса прервана: %s</source>
        <translation>The session recording ended early: %s</translation>
    </message>
    <message id="IDS_ReplayStatus">
        <source>Воспроизведение: %s</source>
        <translation>Replay: %s</translation>
    </message>
    <message id="IDS_ReplayMismatch">
        <source>Воспроизведение остановлено на передаче %s: ожидалось %s, отправлено %s.</source>
        <translation>The replay stopped at transfer %s: expected %s, sent %s.</translation>
    </message>
    <message id="IDS_SettingsWriteError">
        <source>Не удалось записать настройки в %s.</source>
        <translation>Could not write the settings to %s.</translation>
    </message>
    <message id="IDS_KeepSettings">
        <source>Сохранить настройки и результаты</source>
        <translation>Keep settings and results</translation>
    </message>
    <message id="IDS_SelectPackage">
        <source>Выберите файл пакета</source>
        <translation>Select package file</translation>
    </message>
    <message id="IDS_FileNotFound">
        <source>Файл: %s
 не найден!</source>
        <translation>File: %s
 not found!</translation>
    </message>
    <message id="IDS_FileWriteFailed">
        <source>Не удалось записать файл:
%s</source>
        <translation>The file could not be written:
%s</translation>
    </message>
    <message id="IDS_InvalidPackage">
        <source>Файл не является пакетом или поврежден!</source>
        <translation>The file may be corrupted or is not a packet!</translation>
    </message>
    <message id="IDS_EarlyVersion">
        <source>Пакет "%s v%s" уже установлен! Обновить до версии %s?</source>
        <translation>Package "%s v%s" is already installed! Update to version %s?</translation>
    </message>
    <message id="IDS_LoaderEarlyVersion">
        <source>"%s v%s" будет обновлен до версии %s, продолжить?</source>
        <translation>"%s v%s" will be updated to version %s, proceed?</translation>
    </message>
    <message id="IDS_SelectSysPackage">
        <source>Выберите пакет файлового менеджера</source>
        <translation>Select File Manager package</translation>
    </message>
    <message id="IDS_SystemAreaTooSmall">
        <source>Системная программа пакета:
"%s"
не помещается в системную память прибора.
Требуется места: %dкБ
Доступно места: %dкБ</source>
        <translation>The system program of the package:
"%s"
does not fit into the detector's system memory.
Required space: %dkB
Free space: %dkB</translation>
    </message>
    <message id="IDS_SystemUpdated">
        <source>Файловый менеджер записан в прибор.</source>
        <translation>The file manager was written to the detector.</translation>
    </message>
    <message id="IDS_UpdatesAvailable">
        <source>Доступно обновлений: %s</source>
        <translation>%s updates available</translation>
    </message>
    <message id="IDS_OneUpdateAvailable">
        <source>Доступно обновлений: 1</source>
        <translation>1 update available</translation>
    </message>
    <message id="IDS_NoUpdatesAvailable">
        <source>Обновлений нет</source>
        <translation>No updates available</translation>
    </message>
    <message id="IDS_FolderPackageInvalid">
        <source>Не является пакетом или повреждён: %s</source>
        <translation>Not a package or damaged: %s</translation>
    </message>
    <message id="IDS_UpdateAllConfirm">
        <source>Установить обновления (%s) одно за другим? Настройки и архивы сохраняются, удаляемые записи копируются в резервный файл.</source>
        <translation>Install the updates (%s) one after the other? Settings and archives are kept; removed records are backed up first.</translation>
    </message>
    <message id="IDS_UpdateAllSink">
        <source>Обновление программ:</source>
        <translation>Updating programs:</translation>
    </message>
    <message id="IDS_UpdateAllSummary">
        <source>Обновлено: %s, с ошибкой: %s, пропущено: %s</source>
        <translation>Updated: %s, failed: %s, skipped: %s</translation>
    </message>
    <message id="IDS_UpdateResultUpdated">
        <source>Обновлено</source>
        <translation>Updated</translation>
    </message>
    <message id="IDS_UpdateResultFailed">
        <source>Ошибка</source>
        <translation>Failed</translation>
    </message>
    <message id="IDS_UpdateResultSkipped">
        <source>Пропущено</source>
        <translation>Skipped</translation>
    </message>
    <message id="IDS_UpdateNoLongerNewer">
        <source>Установленная версия уже не старше пакета.</source>
        <translation>The installed version is no longer older than the package.</translation>
    </message>
    <message id="IDS_UpdateAbandoned">
        <source>Обновление прервано.</source>
        <translation>The update was abandoned.</translation>
    </message>
    <message id="IDS_UpdateFailedDetail">
        <source>Ошибка обновления.</source>
        <translation>The update failed.</translation>
    </message>
    <message id="IDS_UpdateNotReached">
        <source>Не выполнялось: обновления остановлены на ошибке.</source>
        <translation>Not run: the updates stopped at a failure.</translation>
    </message>
    <message id="IDS_MenuPackageFolder">
        <source>Папка пакетов...</source>
        <translation>Package folder...</translation>
    </message>
    <message id="IDS_SelectPackageFolder">
        <source>Выберите папку пакетов</source>
        <translation>Select the package folder</translation>
    </message>
    <message id="IDS_PackageFolderUnreadable">
        <source>Папка пакетов недоступна: %s</source>
        <translation>The package folder cannot be read: %s</translation>
    </message>
    <message id="IDS_UpdateAllBut">
        <source>Обновить все</source>
        <translation>Update all</translation>
    </message>
    <message id="IDS_CheckUpdatesBut">
        <source>Проверить</source>
        <translation>Check</translation>
    </message>
    <message id="IDS_UsbTestFailed">
        <source>Ошибка USB!!!</source>
        <translation>USB error!!!</translation>
    </message>
    <message id="IDS_ArcFlashIsInvalid">
        <source>Флэш память №2 не может быть прошита!</source>
        <translation>Flash memory N2 connot be written!</translation>
    </message>
    <message id="IDS_FactoryFileMissing">
        <source>Не найден файл %s:

%s</source>
        <translation>File not found (%s):

%s</translation>
    </message>
    <message id="IDS_SaveTunArcs">
        <source>Сохранить настройки и архивы</source>
        <translation>Save setings and archives</translation>
    </message>
    <message id="IDS_ProgAlreadyInstalled">
        <source>"%s v%s" уже установлен!</source>
        <translation>"%s v%s" is already installed!</translation>
    </message>
    <message id="IDS_LaterVersion">
        <source>Пакет "%s v%s"
 не может быть установлен, т.к установлен пакет более поздней версии v%s!</source>
        <translation>Package "%s v%s"
 cannot be installed, package of a later version v%s is already installed!</translation>
    </message>
    <message id="IDS_LoaderLaterVersion">
        <source>"%s v%s"
 не может быть обновлен, т.к установлен пакет более поздней версии v%s!</source>
        <translation>"%s v%s"
 cannot be updated, package of a later version v%s is already installed!</translation>
    </message>
    <message id="IDS_RemoveProgConf">
        <source>Вы уверены что хотите удалить программу: 

%s?

Все данные программы будет потеряны!!!</source>
        <translation>Are you sure you want to remove: 

%s?

All the program data will be lost!!!</translation>
    </message>
    <message id="IDS_NotEnaphArcSpace">
        <source>Недостаточно места для записи архивов программы: 
"%s"
Требуется места: %dкБ
Доступно места: %dкБ</source>
        <translation>Not enaph space to write program archives: 
"%s"
Required space: %dкБ
Free space: %dkB</translation>
    </message>
    <message id="IDS_StartDefrag">
        <source>Для записи пакета  "%s"
 необходимо произвести дефрагментацию архивов. Дефрагментация может занять несколько минут, начать?</source>
        <translation>In order to write the package "%s"
 program archives must be defragmented. I may take several minutes, begin defragmentation?</translation>
    </message>
    <message id="IDS_DefragProgArcMes">
        <source>Производится дефрагментация архива программ, это может занять несколько минут...</source>
        <translation>Defragmentation of program archive is in progress, it may take few minutes...</translation>
    </message>
    <message id="IDS_DefragStalled">
        <source>Дефрагментация не продвигается (выполнено %d%%). Ожидание прекращено, список программ перечитан.</source>
        <translation>Defragmentation makes no progress (%d%% done). Stopped waiting; the program list has been reread.</translation>
    </message>
    <message id="IDS_BackupFailed">
        <source>Не удалось сохранить резервную копию записей в файл:
%s
Ничего не удалено.</source>
        <translation>Could not save the backup of the records to:
%s
Nothing was removed.</translation>
    </message>
    <message id="IDS_InvalidBackup">
        <source>Файл %s не является резервной копией записей прибора.</source>
        <translation>%s is not a backup of detector records.</translation>
    </message>
    <message id="IDS_RestoreNothingMissing">
        <source>Все записи резервной копии %s уже есть в приборе. Ничего не записано.</source>
        <translation>Every record of the backup %s is already on the detector. Nothing was written.</translation>
    </message>
    <message id="IDS_RestoreOtherVersion">
        <source>Резервная копия %s не восстановлена: в приборе установлена другая версия этой программы (%s). Удалите её и повторите восстановление.</source>
        <translation>The backup %s was not restored: another version of this program (%s) is installed on the detector. Remove it, then restore again.</translation>
    </message>
    <message id="IDS_InterruptedOperation">
        <source>Операция «%s» не была завершена: программа %s, начата %s.
Сейчас в приборе версии этой программы: %s
Резервная копия удалённых записей: %s</source>
        <translation>The operation “%s” did not finish: program %s, started %s.
Versions of this program now on the detector: %s
Backup of the removed records: %s</translation>
    </message>
    <message id="IDS_JournalFailed">
        <source>Не удалось записать журнал операции в файл:
%s
Прибор не изменён.</source>
        <translation>Cannot write the operation journal to:
%s
The detector was not changed.</translation>
    </message>
    <message id="IDS_BackupKept">
        <source>Удалённые записи программы сохранены в файле:
%s
Их можно записать обратно командой «kestactl restore».</source>
        <translation>The removed records of the program are saved in:
%s
They can be written back with "kestactl restore".</translation>
    </message>
    <message id="IDS_BackupSaved">
        <source>Резервная копия удалённых записей: %s</source>
        <translation>Backup of the removed records: %s</translation>
    </message>
    <message id="IDS_NoFpgaSlot">
        <source>В памяти прибора нет записи прошивки FPGA, которую можно заменить. Прошивка не записана.</source>
        <translation>The detector holds no FPGA image record to replace. Nothing was written.</translation>
    </message>
    <message id="IDS_FpgaWritten">
        <source>Прошивка FPGA записана в прибор.</source>
        <translation>The FPGA image was written to the detector.</translation>
    </message>
    <message id="IDS_FpgaWriteNew">
        <source>В памяти прибора нет образа FPGA (его запись могла быть прервана). Записать образ из файла
%s
как новую запись?</source>
        <translation>The detector holds no FPGA image (a write of one may have been cut off). Write the image from
%s
as a new record?</translation>
    </message>
    <message id="IDS_FpgaImageMissing">
        <source>В памяти прибора нет образа FPGA. Запишите его на странице «Производство» (прошивка FPGA) или командой «kestactl flash-fpga».</source>
        <translation>The detector holds no FPGA image. Write one on the Production page (FPGA image) or with "kestactl flash-fpga".</translation>
    </message>
    <message id="IDS_FpgaVersionShown">
        <source>Прибор сообщает версию FPGA %s.</source>
        <translation>The detector reports FPGA version %s.</translation>
    </message>
    <message id="IDS_RepeatSystemUpdate">
        <source>Обновление файлового менеджера в этом приборе не было завершено. Записать файловый менеджер версии %s заново?</source>
        <translation>An update of the file manager on this detector did not finish. Write file manager version %s again?</translation>
    </message>
    <message id="IDS_SystemBackupKept">
        <source>Удалённые записи файлового менеджера сохранены в файле:
%s
Чтобы завершить обновление, запустите его снова с тем же пакетом: оно будет принято при любой версии.</source>
        <translation>The removed records of the file manager are saved in:
%s
To complete the update, run it again with the same package: it is accepted whatever the version.</translation>
    </message>
    <message id="IDS_SystemRecordCut">
        <source>Запись файлового менеджера в памяти 0 прибора неполна: его обновление было прервано. Запустите обновление файлового менеджера снова: оно будет принято при любой версии.</source>
        <translation>The file manager's record in memory 0 of the detector is incomplete: its update was cut off. Run the file manager update again: it is accepted whatever the version.</translation>
    </message>
    <message id="IDS_InterruptedSystemWrite">
        <source>Операция «%s» не была завершена: %s, начата %s.
Сейчас в приборе версия: %s
Резервная копия удалённых записей: %s
Чтобы завершить её, выполните ту же операцию снова с файлом %s: она будет принята при любой версии.</source>
        <translation>The operation “%s” did not finish: %s, started %s.
Version now on the detector: %s
Backup of the removed records: %s
To complete it, run the same operation again with the file %s: it is accepted whatever the version.</translation>
    </message>
    <message id="IDS_ProgramSpace">
        <source>Программ: %s, объём %s кБ, занято %s кБ, свободно %s кБ</source>
        <translation>Programs: %s, capacity %s kB, occupied %s kB, free %s kB</translation>
    </message>
    <message id="IDS_InvalidPackageFile">
        <source>Файл %s не является пакетом или поврежден: в нём нет целой записи.</source>
        <translation>The file %s is damaged or is not a package: it holds no whole record.</translation>
    </message>
    <message id="IDS_SinkImageConfirm">
        <source>Записать файл
%s
(%s байт) в память %s по адресу %s?</source>
        <translation>Write the file
%s
(%s bytes) to memory %s at address %s?</translation>
    </message>
    <message id="IDS_ImageEmpty">
        <source>Файл %s пуст: записывать нечего.</source>
        <translation>The file %s is empty: there is nothing to write.</translation>
    </message>
    <message id="IDS_ImageNoTarget">
        <source>Прибор не сообщил адрес записи для программы с ID %s. Ничего не записано.</source>
        <translation>The detector gave no write address for program ID %s. Nothing was written.</translation>
    </message>
    <message id="IDS_ImagePastEnd">
        <source>Образ размером %s байт по адресу %s выходит за конец памяти %s (%s байт). Ничего не записано.</source>
        <translation>An image of %s bytes at address %s runs past the end of memory %s (%s bytes). Nothing was written.</translation>
    </message>
    <message id="IDS_ImageOutsideArea">
        <source>Адрес %s, который прибор сообщил для программы с ID %s, лежит вне области её образа. Ничего не записано.</source>
        <translation>The address %s the detector gave for program ID %s lies outside that program's image area. Nothing was written.</translation>
    </message>
    <message id="IDS_ImageAreaTooSmall">
        <source>Образ размером %s байт больше области образа программы с ID %s (%s байт от адреса %s). Ничего не записано.</source>
        <translation>An image of %s bytes is larger than the image area of program ID %s (%s bytes from address %s). Nothing was written.</translation>
    </message>
    <message id="IDS_ImageOverSystem">
        <source>Образ размером %s байт по адресу %s памяти 0 задел бы запись информации о приборе или заголовок системной записи. Ничего не записано.</source>
        <translation>An image of %s bytes at address %s of memory 0 would overwrite the detector information record or the system record's header. Nothing was written.</translation>
    </message>
    <message id="IDS_ImageWriteCut">
        <source>Запись образа %s в память %s по адресу %s (начата %s) не была завершена: область образа может содержать его часть.
Журнал: %s
Запишите образ снова.</source>
        <translation>The write of the image %s to memory %s at address %s (started %s) did not finish: the image area may hold part of it.
Journal: %s
Write the image again.</translation>
    </message>
    <message id="IDS_FactoryWriteCut">
        <source>Заводская запись системы из %s (начата %s) не была завершена.
Журнал: %s
Запустите её снова (кнопка «Прошить файловый менеджер» на странице «Производство» или kestactl flash-system): размеры памяти будут взяты из журнала.</source>
        <translation>The factory system write from %s (started %s) did not finish.
Journal: %s
Run it again (the button “Прошить файловый менеджер” on the production page, or kestactl flash-system): the memory sizes are taken from the journal.</translation>
    </message>
    <message id="IDS_IdentityImplausible">
        <source>Информация о приборе не содержит правдоподобных размеров памяти (страницы %s и %s байт, объёмы %s и %s байт): память прибора недоступна. Журнал прерванной заводской записи: %s</source>
        <translation>The detector information record holds no plausible memory sizes (pages of %s and %s bytes, %s and %s bytes in all): the detector's memory cannot be used. Journal of the cut-off factory write: %s</translation>
    </message>
    <message id="IDS_FpgaCopyElsewhere">
        <source>Копию образа FPGA нельзя сохранить рядом с файлом прошивки (%s); она сохранена в %s.</source>
        <translation>The FPGA image's copy could not be saved beside the bitstream (%s); it was saved to %s.</translation>
    </message>
    <message id="IDS_FpgaCopyNotSaved">
        <source>Копию образа FPGA нельзя сохранить (%s): образ записывается в прибор без копии.</source>
        <translation>The FPGA image's copy could not be saved (%s): the image is written to the detector without a copy.</translation>
    </message>
    <message id="IDS_ImageWritten">
        <source>Образ записан в память %s по адресу %s.</source>
        <translation>The image was written to memory %s at address %s.</translation>
    </message>
    <message id="IDS_VerifyFailed">
        <source>Ошибка проверки записи: флэш-память по адресу %s не содержит записанных данных.</source>
        <translation>Write check failed: the flash memory at %s does not hold what was written.</translation>
    </message>
    <message id="IDS_DeviceOpenFailed">
        <source>Прибор подключён, но открыть его не удалось: у вас нет доступа к USB-устройству 1333:0001. Либо нет правила доступа (его ставит пакет kesta-awp: /usr/lib/udev/rules.d/70-kesta.rules), либо вы работаете не за этим компьютером, а через удалённый сеанс; тогда добавьте себя в группу plugdev и войдите в систему заново. После установки правила выполните команду sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger и подключите прибор заново.</source>
        <translation>The detector is connected but cannot be opened: you have no access to USB device 1333:0001. Either the access rule is missing (the kesta-awp package installs it: /usr/lib/udev/rules.d/70-kesta.rules), or you are not logged in at this computer but through a remote session; then add yourself to the plugdev group and log in again. After installing the rule, run sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger and plug the detector in again.</translation>
    </message>
    <message id="IDS_NeedSyncData">
        <source>Синхронизация данных архива может занять несколько минут, продолжить?</source>
        <translation>Program data syncronization may take several minutes, proceed?</translation>
    </message>
    <message id="IDS_SyncInProgress">
        <source>Синхронизация архивов программ.</source>
        <translation>Sycronizing program archives.</translation>
    </message>
    <message id="IDS_ResultsDbError">
        <source>Ошибка базы данных результатов (%s).</source>
        <translation>The results database reported an error (%s).</translation>
    </message>
    <message id="IDS_ResultsServerLost">
        <source>Связь с сервером базы результатов %s потеряна; архив, который записывался, не сохранён. Повторите синхронизацию, когда сервер будет доступен.</source>
        <translation>The connection to the results database server %s was lost; the archive being written was not stored. Synchronise again when the server can be reached.</translation>
    </message>
    <message id="IDS_RefreshResults">
        <source>Обновить результаты (F5)</source>
        <translation>Refresh the results (F5)</translation>
    </message>
    <message id="IDS_FilterSearch">
        <source>&amp;Найти:</source>
        <translation>&amp;Find:</translation>
    </message>
    <message id="IDS_FilterSearchHint">
        <source>название, преобразователь, заключение</source>
        <translation>name, probe, conclusion</translation>
    </message>
    <message id="IDS_FilterFrom">
        <source>&amp;С:</source>
        <translation>F&amp;rom:</translation>
    </message>
    <message id="IDS_FilterTo">
        <source>&amp;По:</source>
        <translation>&amp;To:</translation>
    </message>
    <message id="IDS_FilterDateHint">
        <source>дд.мм.гггг</source>
        <translation>dd.mm.yyyy</translation>
    </message>
    <message id="IDS_FilterDevice">
        <source>П&amp;рибор №:</source>
        <translation>&amp;Device SN:</translation>
    </message>
    <message id="IDS_FilterNoConclusion">
        <source>&amp;Без заключения</source>
        <translation>&amp;Without conclusion</translation>
    </message>
    <message id="IDS_FilterCount">
        <source>%s из %s</source>
        <translation>%s of %s</translation>
    </message>
    <message id="IDS_NumberLocale">
        <source>ru_RU</source>
        <translation>en_US</translation>
    </message>
    <message id="IDS_FilterBadDate">
        <source>«%s» — не дата (%s)</source>
        <translation>“%s” is not a date (%s)</translation>
    </message>
    <message id="IDS_FilterNotApplied">
        <source>Фильтр не применён: заключение не сохранено</source>
        <translation>Filter not applied: the conclusion was not saved</translation>
    </message>
    <message id="IDS_MenuFile">
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message id="IDS_ExportCsv">
        <source>&amp;Экспорт…</source>
        <translation>&amp;Export…</translation>
    </message>
    <message id="IDS_ExportCsvTitle">
        <source>Экспорт найденных строк в CSV</source>
        <translation>Export the rows found to CSV</translation>
    </message>
    <message id="IDS_CsvFilter">
        <source>Таблицы CSV (*.csv)</source>
        <translation>CSV tables (*.csv)</translation>
    </message>
    <message id="IDS_ExportCsvProgress">
        <source>Экспорт строк результатов…</source>
        <translation>Exporting the result rows…</translation>
    </message>
    <message id="IDS_ExportCsvDone">
        <source>Строк экспортировано: %s, файл %s</source>
        <translation>%s rows exported to %s</translation>
    </message>
    <message id="IDS_ExportCsvCancelled">
        <source>Экспорт отменён; файл не записан.</source>
        <translation>Export cancelled; no file was written.</translation>
    </message>
    <message id="IDS_ResultsTableUnavailable">
        <source>Таблица результатов %s не открывается; она оставлена как есть и не синхронизирована.</source>
        <translation>The results table %s cannot be opened; it is left as it is and was not synchronised.</translation>
    </message>
    <message id="IDS_ResultsDbLocked">
        <source>База результатов %s занята другой программой. Повторите, когда та её освободит.</source>
        <translation>The results database %s is held by another program. Try again once it has let it go.</translation>
    </message>
    <message id="IDS_ResultsDbReadOnly">
        <source>База результатов %s доступна только для чтения: записи в неё запрещены. Заключения не вводятся, строки не удаляются.</source>
        <translation>The results database %s can only be read: writing to it is not allowed. Conclusions cannot be typed and rows cannot be deleted.</translation>
    </message>
    <message id="IDS_FleetNotRecorded">
        <source>Реестр приборов в базе %s не обновлён; работа с прибором продолжается.</source>
        <translation>The detector register in the database %s was not updated; work on the detector goes on.</translation>
    </message>
    <message id="IDS_FleetSheet">
        <source>Приборы</source>
        <translation>Detectors</translation>
    </message>
    <message id="IDS_FleetFilter">
        <source>Отбор: номер, версия, программа, рабочее место…</source>
        <translation>Filter: serial, version, program, workstation…</translation>
    </message>
    <message id="IDS_FleetHistory">
        <source>История выбранного прибора</source>
        <translation>History of the selected detector</translation>
    </message>
    <message id="IDS_FleetSerial">
        <source>№ прибора</source>
        <translation>Serial</translation>
    </message>
    <message id="IDS_FleetHardware">
        <source>Версия HW</source>
        <translation>HW version</translation>
    </message>
    <message id="IDS_FleetMade">
        <source>Дата изготовления</source>
        <translation>Manufactured</translation>
    </message>
    <message id="IDS_FleetSystem">
        <source>Системная программа</source>
        <translation>System program</translation>
    </message>
    <message id="IDS_FleetFpga">
        <source>ПЛИС</source>
        <translation>FPGA</translation>
    </message>
    <message id="IDS_FleetPrograms">
        <source>Программы</source>
        <translation>Programs</translation>
    </message>
    <message id="IDS_FleetLastSeen">
        <source>Последнее подключение</source>
        <translation>Last seen</translation>
    </message>
    <message id="IDS_FleetLastSync">
        <source>Последняя синхронизация</source>
        <translation>Last synchronisation</translation>
    </message>
    <message id="IDS_FleetWorkstation">
        <source>Рабочее место</source>
        <translation>Workstation</translation>
    </message>
    <message id="IDS_FleetUser">
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message id="IDS_FleetFirstSeen">
        <source>Впервые подключён</source>
        <translation>First seen</translation>
    </message>
    <message id="IDS_FleetTime">
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message id="IDS_FleetOperation">
        <source>Операция</source>
        <translation>Operation</translation>
    </message>
    <message id="IDS_FleetProgram">
        <source>Программа</source>
        <translation>Program</translation>
    </message>
    <message id="IDS_FleetVersions">
        <source>Версия: было → стало</source>
        <translation>Version: old → new</translation>
    </message>
    <message id="IDS_FleetResult">
        <source>Итог</source>
        <translation>Result</translation>
    </message>
    <message id="IDS_FleetSucceeded">
        <source>выполнено</source>
        <translation>done</translation>
    </message>
    <message id="IDS_FleetFailed">
        <source>ошибка</source>
        <translation>failed</translation>
    </message>
    <message id="IDS_DeleteResultRow">
        <source>Удалить запись %s?</source>
        <translation>Delete row %s?</translation>
    </message>
    <message id="IDS_ParadoxRefused">
        <source>Файл %s не является таблицей результатов контроля; ничего не импортировано.</source>
        <translation>%s is not a table of inspection results; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxMissing">
        <source>Файл %s не найден; ничего не импортировано.</source>
        <translation>%s does not exist; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxUnreadable">
        <source>Файл %s не удаётся прочитать; ничего не импортировано.</source>
        <translation>%s cannot be read; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxColumnCount">
        <source>В таблице %s столбцов: %s, а в таблице результатов контроля их двенадцать (ID … SliderNum) или первые десять; ничего не импортировано.</source>
        <translation>%s has %s columns, where a table of inspection results has twelve (ID … SliderNum) or the first ten; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxColumn">
        <source>В таблице %s столбец %s — «%s» или другого типа, а ожидался %s; ничего не импортировано.</source>
        <translation>In %s, column %s is "%s" or of another type where %s was expected; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxCutShort">
        <source>Файл %s обрезан: по заголовку в нём %s байт, а в файле %s; ничего не импортировано.</source>
        <translation>%s is cut short: its header describes %s bytes, the file holds %s; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxBlocksDamaged">
        <source>В таблице %s повреждена цепочка блоков данных (блок %s); ничего не импортировано.</source>
        <translation>The chain of data blocks of %s is damaged (block %s); nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxRowCount">
        <source>Таблица %s повреждена: в заголовке записей %s, а в блоках данных %s; ничего не импортировано.</source>
        <translation>%s is damaged: its header gives %s rows, its data blocks hold %s; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxCodePage">
        <source>Таблица %s записана в кодовой странице %s, которую программа не читает (читаются 1251 и 866); ничего не импортировано.</source>
        <translation>%s is in code page %s, which cannot be read (1251 and 866 can); nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxCodePageUnstated">
        <source>В таблице %s кодовая страница не указана; тексты прочитаны как Windows-1251.</source>
        <translation>%s does not state its code page; its texts were read as Windows-1251.</translation>
    </message>
    <message id="IDS_ParadoxNoBlobFile">
        <source>Нет файла %s, в котором хранится C-скан записи %s; ничего не импортировано.</source>
        <translation>%s is missing; it holds the C-scan of row %s. Nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxEmptyBlobFile">
        <source>Файл %s пуст, а в нём хранится C-скан записи %s; ничего не импортировано.</source>
        <translation>%s is empty; it should hold the C-scan of row %s. Nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxBadBlob">
        <source>В файле %s нет C-скана записи %s: файл повреждён или принадлежит другой таблице; ничего не импортировано.</source>
        <translation>%s does not hold the C-scan of row %s: it is damaged or belongs to another table. Nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxShortImage">
        <source>В таблице %s C-скан записи %s короче, чем Width × Height; ничего не импортировано.</source>
        <translation>In %s the C-scan of row %s is shorter than Width × Height; nothing was imported.</translation>
    </message>
    <message id="IDS_ParadoxRowsLeftOut">
        <source>В таблице %s пропущены записи, C-скан которых не читается (%s): %s; остальные записи импортированы.</source>
        <translation>%s: %s rows were left out because their C-scans cannot be read (rows %s); the other rows were imported.</translation>
    </message>
    <message id="IDS_ParadoxRepeatedIds">
        <source>В таблице %s повторяются ID (записей: %s); каждая запись импортирована один раз, с последним заключением.</source>
        <translation>%s repeats IDs (%s rows); each record was imported once, with its last conclusion.</translation>
    </message>
    <message id="IDS_ParadoxRowsWithoutKey">
        <source>В таблице %s записей без ID, даты и названия: %s; они не импортированы.</source>
        <translation>%s has %s rows without an ID, a date and a name; they were not imported.</translation>
    </message>
    <message id="IDS_DeviceName">
        <source>КЕСТА-С</source>
        <translation>KESTA-C</translation>
    </message>
    <message id="IDS_ImpedProgName">
        <source>Импедансный дефектоскоп</source>
        <translation>Ultrasonic Flaw Detector</translation>
    </message>
    <message id="IDS_EddyProgName">
        <source>Вихретоковый дефектоскоп</source>
        <translation>Eddy Current Flaw Detector</translation>
    </message>
    <message id="IDS_Protocol">
        <source>Протокол контроля</source>
        <translation>Testing protocol</translation>
    </message>
    <message id="IDS_ControlResult">
        <source>Результат контроля</source>
        <translation>Control result</translation>
    </message>
    <message id="IDS_Units_mm">
        <source> мм</source>
        <translation> mm</translation>
    </message>
    <message id="IDS_RepObjectName">
        <source>Результат контроля:</source>
        <translation>Control Result:</translation>
    </message>
    <message id="IDS_RepDeviceNumber">
        <source>Серийный номер прибора:</source>
        <translation>Device Serial Number:</translation>
    </message>
    <message id="IDS_RepControlDate">
        <source>Дата контроля:</source>
        <translation>Control Date:</translation>
    </message>
    <message id="IDS_RepProbe">
        <source>Преобразователь:</source>
        <translation>Probe:</translation>
    </message>
    <message id="IDS_RepSlider">
        <source>Слайдер:</source>
        <translation>Slider:</translation>
    </message>
    <message id="IDS_RepConclusion">
        <source>Заключение:</source>
        <translation>Conclusion:</translation>
    </message>
    <message id="IDS_RepSign">
        <source>Подпись ____________ /____________ /</source>
        <translation>Sign _____________ /____________ /</translation>
    </message>
    <message id="IDS_RepPrintDate">
        <source>Дата распечатки:</source>
        <translation>Print Date :</translation>
    </message>
    <message id="IDS_RepDateLocale">
        <source>ru_RU</source>
        <translation>en_GB</translation>
    </message>
    <message id="IDS_ExportPdf">
        <source>Экспорт протокола в PDF</source>
        <translation>Export protocol to PDF</translation>
    </message>
    <message id="IDS_PdfFilter">
        <source>Документы PDF (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message id="IDS_PdfSaveError">
        <source>Не удалось записать файл %s: %s</source>
        <translation>Cannot write the file %s: %s</translation>
    </message>
    <message id="IDS_NoPrinter">
        <source>Принтер не найден. Установите принтер или сохраните протокол в PDF.</source>
        <translation>No printer was found. Install a printer or export the protocol to PDF.</translation>
    </message>
    <message id="IDS_ProtocolRowGone">
        <source>Строка таблицы %s удалена после того, как список строк был составлен. Повторите команду.</source>
        <translation>A row of the table %s was deleted after the rows were listed. Run the command again.</translation>
    </message>
    <message id="IDS_BatchProtocols">
        <source>Протоколы нескольких строк</source>
        <translation>Protocols of several rows</translation>
    </message>
    <message id="IDS_BatchButton">
        <source>Протоколы…</source>
        <translation>Protocols…</translation>
    </message>
    <message id="IDS_BatchSelectedRows">
        <source>Выделенные строки (%s)</source>
        <translation>Selected rows (%s)</translation>
    </message>
    <message id="IDS_BatchAllRows">
        <source>Все строки таблицы на странице (%s)</source>
        <translation>All rows on the page (%s)</translation>
    </message>
    <message id="IDS_BatchToPdf">
        <source>Сохранить в один файл PDF, по протоколу на страницу</source>
        <translation>Save as one PDF file, one protocol per page</translation>
    </message>
    <message id="IDS_BatchToPrinter">
        <source>Напечатать на принтере по умолчанию</source>
        <translation>Print on the default printer</translation>
    </message>
    <message id="IDS_BatchToPreview">
        <source>Предварительный просмотр</source>
        <translation>Preview</translation>
    </message>
    <message id="IDS_BatchProgress">
        <source>Протокол %s из %s</source>
        <translation>Protocol %s of %s</translation>
    </message>
    <message id="IDS_BatchSaved">
        <source>Протоколов сохранено: %s, файл %s</source>
        <translation>%s protocols saved to %s</translation>
    </message>
    <message id="IDS_SameObject">
        <source>Тот же объект</source>
        <translation>Same object</translation>
    </message>
    <message id="IDS_SameObjectTitle">
        <source>Тот же объект: %s</source>
        <translation>Same object: %s</translation>
    </message>
    <message id="IDS_SameObjectNone">
        <source>Других строк с именем «%s» нет.</source>
        <translation>No other row is named &quot;%s&quot;.</translation>
    </message>
    <message id="IDS_SameObjectCurrent">
        <source>Текущая строка %s, %s, прибор %s</source>
        <translation>Current row %s, %s, device %s</translation>
    </message>
    <message id="IDS_SameObjectOther">
        <source>Строка %s, %s, прибор %s</source>
        <translation>Row %s, %s, device %s</translation>
    </message>
    <message id="IDS_ResColNumber">
        <source>№</source>
        <translation>#</translation>
    </message>
    <message id="IDS_ResColName">
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message id="IDS_ResColDevice">
        <source>№ прибора</source>
        <translation>Device SN</translation>
    </message>
    <message id="IDS_ResColProbe">
        <source>Преобразователь</source>
        <translation>Probe</translation>
    </message>
    <message id="IDS_ResColSlider">
        <source>Слайдер</source>
        <translation>Slider</translation>
    </message>
    <message id="IDS_ResColDate">
        <source>Дата контроля</source>
        <translation>Control date</translation>
    </message>
    <message id="IDS_ConclusionBox">
        <source>Заключение</source>
        <translation>Conclusion</translation>
    </message>
    <message id="IDS_ConclusionWriter">
        <source>Сохранил(а) %s
%s</source>
        <translation>Saved by %s
%s</translation>
    </message>
    <message id="IDS_ConclusionReplacedNote">
        <source>Заменяет заключение, которое %s сохранил(а) %s</source>
        <translation>Replaces a conclusion %s saved at %s</translation>
    </message>
    <message id="IDS_ConclusionReplaced">
        <source>Ваше заключение к строке %s («%s»), сохранённое %s, заменено: %s сохранил(а) другое %s.
Ваше заключение было:
%s</source>
        <translation>Your conclusion on row %s ("%s"), saved at %s, has been replaced: %s saved another one at %s.
Yours was:
%s</translation>
    </message>
    <message id="IDS_ConclusionRowGone">
        <source>Строка удалена на другом рабочем месте, заключение к ней не сохранено:
%s</source>
        <translation>The row has been deleted at another workstation; the conclusion was not saved:
%s</translation>
    </message>
    <message id="IDS_RepConclusionBy">
        <source>Заключение записал(а): %s, %s</source>
        <translation>Conclusion written by %s, %s</translation>
    </message>
    <message id="IDS_RepInspector">
        <source>Контроль выполнил(а): %s</source>
        <translation>Inspected by: %s</translation>
    </message>
    <message id="IDS_LogoUnreadable">
        <source>Не удаётся прочитать изображение логотипа «%s».</source>
        <translation>The logo image "%s" cannot be read.</translation>
    </message>
    <message id="IDS_MenuSettings">
        <source>Настройки...</source>
        <translation>Settings...</translation>
    </message>
    <message id="IDS_SettingsCaption">
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message id="IDS_SettingsLab">
        <source>Лаборатория (нижний колонтитул протокола)</source>
        <translation>Laboratory (protocol footer)</translation>
    </message>
    <message id="IDS_SettingsOrganisation">
        <source>Организация:</source>
        <translation>Organisation:</translation>
    </message>
    <message id="IDS_SettingsAddress">
        <source>Адрес, аккредитация:</source>
        <translation>Address, accreditation:</translation>
    </message>
    <message id="IDS_SettingsLogo">
        <source>Логотип:</source>
        <translation>Logo:</translation>
    </message>
    <message id="IDS_SettingsChoose">
        <source>Выбрать...</source>
        <translation>Choose...</translation>
    </message>
    <message id="IDS_SettingsClear">
        <source>Убрать</source>
        <translation>Remove</translation>
    </message>
    <message id="IDS_SettingsNoLogo">
        <source>Без логотипа</source>
        <translation>No logo</translation>
    </message>
    <message id="IDS_SettingsLogoBad">
        <source>Изображение не читается</source>
        <translation>The image cannot be read</translation>
    </message>
    <message id="IDS_SettingsLogoCaption">
        <source>Выберите изображение логотипа</source>
        <translation>Choose the logo image</translation>
    </message>
    <message id="IDS_ImageFilter">
        <source>Изображения</source>
        <translation>Images</translation>
    </message>
    <message id="IDS_SettingsInspector">
        <source>Контролёр (пользователь %s)</source>
        <translation>Inspector (user %s)</translation>
    </message>
    <message id="IDS_SettingsInspectorName">
        <source>Фамилия, имя:</source>
        <translation>Name:</translation>
    </message>
    <message id="IDS_SettingsQualification">
        <source>Квалификация:</source>
        <translation>Qualification:</translation>
    </message>
    <message id="IDS_SettingsNotSaved">
        <source>Не удаётся записать настройки в файл «%s».</source>
        <translation>The settings cannot be written to "%s".</translation>
    </message>
    <message id="IDS_CscanKey0">
        <source>0 — пусто</source>
        <translation>0 — empty</translation>
    </message>
    <message id="IDS_CscanKey1">
        <source>1 — отметка 1-го рода</source>
        <translation>1 — mark of kind 1</translation>
    </message>
    <message id="IDS_CscanKey2">
        <source>2 — отметка 2-го рода</source>
        <translation>2 — mark of kind 2</translation>
    </message>
    <message id="IDS_CscanKey3">
        <source>3 и выше — иное значение</source>
        <translation>3 and above — other value</translation>
    </message>
    <message id="IDS_CscanPointer">
        <source>Столбец %s, строка %s: x %s–%s мм, y %s–%s мм; значение %s</source>
        <translation>Column %s, row %s: x %s–%s mm, y %s–%s mm; value %s</translation>
    </message>
</context>
</TS>
