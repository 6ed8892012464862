<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name></name>
    <message id="IDS_MainCaption">
        <source>АРМ КЕСТА-С</source>
        <translation>АРМ КЕСТА-С</translation>
    </message>
    <message id="IDS_HintConnect">
        <source>Связь с прибором</source>
        <translation>Связь с прибором</translation>
    </message>
    <message id="IDS_HintSync">
        <source>Синхронизировать архивы</source>
        <translation>Синхронизировать архивы</translation>
    </message>
    <message id="IDS_HintPreview">
        <source>Предварительный просмотр протокола контроля</source>
        <translation>Предварительный просмотр протокола контроля</translation>
    </message>
    <message id="IDS_HintPrint">
        <source>Печать протокола контроля</source>
        <translation>Печать протокола контроля</translation>
    </message>
    <message id="IDS_HintExportPdf">
        <source>Сохранить протокол контроля в файл PDF</source>
        <translation>Сохранить протокол контроля в файл PDF</translation>
    </message>
    <message id="IDS_HintScreenShot">
        <source>Снять скриншот КЕСТА-С</source>
        <translation>Снять скриншот КЕСТА-С</translation>
    </message>
    <message id="IDS_MenuTools">
        <source>Инструменты</source>
        <translation>Инструменты</translation>
    </message>
    <message id="IDS_MenuLanguage">
        <source>Язык</source>
        <translation>Язык</translation>
    </message>
    <message id="IDS_MenuSync">
        <source>Синхронизация</source>
        <translation>Синхронизация</translation>
    </message>
    <message id="IDS_MenuHelp">
        <source>Помощь</source>
        <translation>Помощь</translation>
    </message>
    <message id="IDS_AboutCaption">
        <source>О программе...</source>
        <translation>О программе...</translation>
    </message>
    <message id="IDS_AboutProgName">
        <source>АРМ КЕСТА v1.13</source>
        <translation>АРМ КЕСТА v1.13</translation>
    </message>
    <message id="IDS_DeviceSheet">
        <source>Прибор</source>
        <translation>Прибор</translation>
    </message>
    <message id="IDS_ImpedanceSheet">
        <source>Импедансный дефектоскоп</source>
        <translation>Импедансный дефектоскоп</translation>
    </message>
    <message id="IDS_EddyCurrentSheet">
        <source>Вихретоковый дефектоскоп</source>
        <translation>Вихретоковый дефектоскоп</translation>
    </message>
    <message id="IDS_DeveloperSheet">
        <source>Производство</source>
        <translation>Производство</translation>
    </message>
    <message id="IDS_HintInstall">
        <source>Установить программу</source>
        <translation>Установить программу</translation>
    </message>
    <message id="IDS_HintRemove">
        <source>Удалить программу</source>
        <translation>Удалить программу</translation>
    </message>
    <message id="IDS_HintUpdateFileManager">
        <source>Обновить файловый менеджер</source>
        <translation>Обновить файловый менеджер</translation>
    </message>
    <message id="IDS_ColNumber">
        <source>N</source>
        <translation>N</translation>
    </message>
    <message id="IDS_ColName">
        <source>Название</source>
        <translation>Название</translation>
    </message>
    <message id="IDS_ColSize">
        <source>Размер, кБ</source>
        <translation>Размер, кБ</translation>
    </message>
    <message id="IDS_ColVersion">
        <source>Версия</source>
        <translation>Версия</translation>
    </message>
    <message id="IDS_ColLoadDate">
        <source>Дата записи</source>
        <translation>Дата записи</translation>
    </message>
    <message id="IDS_ColCreateDate">
        <source>Дата создания</source>
        <translation>Дата создания</translation>
    </message>
    <message id="IDS_ProgramsBox">
        <source>Программы</source>
        <translation>Программы</translation>
    </message>
    <message id="IDS_DeviceInfoBox">
        <source>О приборе</source>
        <translation>О приборе</translation>
    </message>
    <message id="IDS_ProgTotalCapt">
        <source>Всего программ:</source>
        <translation>Всего программ:</translation>
    </message>
    <message id="IDS_ProgCapacityCapt">
        <source>Объём памяти, кБ:</source>
        <translation>Объём памяти, кБ:</translation>
    </message>
    <message id="IDS_ProgOccupCapt">
        <source>Занято, кБ:</source>
        <translation>Занято, кБ:</translation>
    </message>
    <message id="IDS_ProgFreeCapt">
        <source>Свободно, кБ:</source>
        <translation>Свободно, кБ:</translation>
    </message>
    <message id="IDS_ProgGaugeCapt">
        <source>Заполнение:</source>
        <translation>Заполнение:</translation>
    </message>
    <message id="IDS_MapBox">
        <source>Карта памяти программ</source>
        <translation>Карта памяти программ</translation>
    </message>
    <message id="IDS_MapKindProgram">
        <source>Код программы</source>
        <translation>Код программы</translation>
    </message>
    <message id="IDS_MapKindSettings">
        <source>Настройки</source>
        <translation>Настройки</translation>
    </message>
    <message id="IDS_MapKindArchive">
        <source>Архив контроля</source>
        <translation>Архив контроля</translation>
    </message>
    <message id="IDS_MapKindFpga">
        <source>Образ ПЛИС</source>
        <translation>Образ ПЛИС</translation>
    </message>
    <message id="IDS_MapKindSystem">
        <source>Системные записи</source>
        <translation>Системные записи</translation>
    </message>
    <message id="IDS_MapKindUnknown">
        <source>Неизвестная запись</source>
        <translation>Неизвестная запись</translation>
    </message>
    <message id="IDS_MapDead">
        <source>Удалено</source>
        <translation>Удалено</translation>
    </message>
    <message id="IDS_MapTail">
        <source>Свободно</source>
        <translation>Свободно</translation>
    </message>
    <message id="IDS_MapDamaged">
        <source>Повреждено</source>
        <translation>Повреждено</translation>
    </message>
    <message id="IDS_MapStateLive">
        <source>действует</source>
        <translation>действует</translation>
    </message>
    <message id="IDS_MapStateRemoved">
        <source>удалена (мёртвое место)</source>
        <translation>удалена (мёртвое место)</translation>
    </message>
    <message id="IDS_MapRecordTip">
        <source>%s
Вид: %s
Адрес: %s
Длина: %s байт
Состояние: %s</source>
        <translation>%s
Вид: %s
Адрес: %s
Длина: %s байт
Состояние: %s</translation>
    </message>
    <message id="IDS_MapTailTip">
        <source>%s
Адрес: %s
Длина: %s байт</source>
        <translation>%s
Адрес: %s
Длина: %s байт</translation>
    </message>
    <message id="IDS_MapProgramId">
        <source>Программа %s v%s</source>
        <translation>Программа %s v%s</translation>
    </message>
    <message id="IDS_MapDefragGainCapt">
        <source>Дефрагментация освободит, кБ:</source>
        <translation>Дефрагментация освободит, кБ:</translation>
    </message>
    <message id="IDS_SerialCapt">
        <source>Серийный номер:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message id="IDS_MadeAtCapt">
        <source>Дата изготовления:</source>
        <translation>Дата изготовления:</translation>
    </message>
    <message id="IDS_LoaderCapt">
        <source>Версия загрузчика:</source>
        <translation>Версия загрузчика:</translation>
    </message>
    <message id="IDS_FPGACapt">
        <source>Версия FPGA:</source>
        <translation>Версия FPGA:</translation>
    </message>
    <message id="IDS_MenuImportParadox">
        <source>Импорт таблицы Paradox...</source>
        <translation>Импорт таблицы Paradox...</translation>
    </message>
    <message id="IDS_SelectParadoxTable">
        <source>Выберите таблицу Paradox</source>
        <translation>Выберите таблицу Paradox</translation>
    </message>
    <message id="IDS_ParadoxImported">
        <source>%s: импортировано записей: %s из %s.</source>
        <translation>%s: импортировано записей: %s из %s.</translation>
    </message>
    <message id="IDS_SyncDone">
        <source>Синхронизация завершена, добавлено записей: %s.</source>
        <translation>Синхронизация завершена, добавлено записей: %s.</translation>
    </message>
    <message id="IDS_SyncDoneSkipped">
        <source>Синхронизация завершена, добавлено записей: %s, пропущено повреждённых: %s.</source>
        <translation>Синхронизация завершена, добавлено записей: %s, пропущено повреждённых: %s.</translation>
    </message>
    <message id="IDS_SyncRecordsSkipped">
        <source>Повреждённые записи не читаются и пропущены: %s; остальные записи их архивов сохранены.</source>
        <translation>Повреждённые записи не читаются и пропущены: %s; остальные записи их архивов сохранены.</translation>
    </message>
    <message id="IDS_SyncSkippedRecord">
        <source>%s, архив %s: запись %s (%s)</source>
        <translation>%s, архив %s: запись %s (%s)</translation>
    </message>
    <message id="IDS_SyncSkippedName">
        <source>«%s»</source>
        <translation>«%s»</translation>
    </message>
    <message id="IDS_SyncRecordUnnamed">
        <source>название и дата не читаются</source>
        <translation>название и дата не читаются</translation>
    </message>
    <message id="IDS_SyncSkippedMore">
        <source>… и ещё %s</source>
        <translation>… и ещё %s</translation>
    </message>
    <message id="IDS_ResultsTableReadOnly">
        <source>Таблица результатов %s открыта только для чтения (%s).</source>
        <translation>Таблица результатов %s открыта только для чтения (%s).</translation>
    </message>
    <message id="IDS_KBUnits">
        <source>кБ</source>
        <translation>кБ</translation>
    </message>
    <message id="IDS_CurentItemSink">
        <source>Текуший элемент: %d%%</source>
        <translation>Текуший элемент: %d%%</translation>
    </message>
    <message id="IDS_DefragTotalPers">
        <source>Общее выполнение: %d%%</source>
        <translation>Общее выполнение: %d%%</translation>
    </message>
    <message id="IDS_DefragFilePers">
        <source>Перенос файла : %d%%</source>
        <translation>Перенос файла : %d%%</translation>
    </message>
    <message id="IDS_PackageSink">
        <source>Прошивка пакета:</source>
        <translation>Прошивка пакета:</translation>
    </message>
    <message id="IDS_PackageSinkSize">
        <source>Размер:</source>
        <translation>Размер:</translation>
    </message>
    <message id="IDS_ScreenShotTitle">
        <source>КЕСТА-С скриншот</source>
        <translation>КЕСТА-С скриншот</translation>
    </message>
    <message id="IDS_SaveScreenShot">
        <source>Сохранить скриншот</source>
        <translation>Сохранить скриншот</translation>
    </message>
    <message id="IDS_UpdateScreenShot">
        <source>Обновить скриншот</source>
        <translation>Обновить скриншот</translation>
    </message>
    <message id="IDS_ScreenShotsIsNotSupported">
        <source>Для снятия скриншотов КЕСТА-С необходимо обновить программу "Файловый менеджер"!</source>
        <translation>Для снятия скриншотов КЕСТА-С необходимо обновить программу "Файловый менеджер"!</translation>
    </message>
    <message id="IDS_ScreenGeometry">
        <source>Прибор сообщил непригодные размеры экрана: %s x %s, %s байт на точку. Скриншот не снят.</source>
        <translation>Прибор сообщил непригодные размеры экрана: %s x %s, %s байт на точку. Скриншот не снят.</translation>
    </message>
    <message id="IDS_ScreenShotSaveError">
        <source>Не удалось сохранить скриншот в файл:
%s</source>
        <translation>Не удалось сохранить скриншот в файл:
%s</translation>
    </message>
    <message id="IDS_SyncFlashes">
        <source>Синхронизация флэш образов!</source>
        <translation>Синхронизация флэш образов!</translation>
    </message>
    <message id="IDS_ImageFolderEmpty">
        <source>Укажите папку для образов памяти.</source>
        <translation>Укажите папку для образов памяти.</translation>
    </message>
    <message id="IDS_ImageFolderMissing">
        <source>Папка для образов памяти не найдена:
%s</source>
        <translation>Папка для образов памяти не найдена:
%s</translation>
    </message>
    <message id="IDS_ImageSizeInvalid">
        <source>Прибор сообщил непригодный размер памяти %s: %s байт. Образы не сохранены.</source>
        <translation>Прибор сообщил непригодный размер памяти %s: %s байт. Образы не сохранены.</translation>
    </message>
    <message id="IDS_ImageWriteFailed">
        <source>Не удалось записать образ памяти в файл:
%s
Прежние образы в папке не изменены.</source>
        <translation>Не удалось записать образ памяти в файл:
%s
Прежние образы в папке не изменены.</translation>
    </message>
    <message id="IDS_ImagesSaved">
        <source>Образы памяти сохранены в папке %s</source>
        <translation>Образы памяти сохранены в папке %s</translation>
    </message>
    <message id="IDS_DeviceIOError">
        <source>Ошибка обмена с прибором.</source>
        <translation>Ошибка обмена с прибором.</translation>
    </message>
    <message id="IDS_ButtonOk">
        <source>ОК</source>
        <translation>ОК</translation>
    </message>
    <message id="IDS_ButtonCancel">
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message id="IDS_CorruptChain">
        <source>Память прибора повреждена: цепочка записей нарушена.</source>
        <translation>Память прибора повреждена: цепочка записей нарушена.</translation>
    </message>
    <message id="IDS_NoSystemProgram">
        <source>На приборе нет системной программы: список программ недоступен. Сначала запишите системное программное обеспечение.</source>
        <translation>На приборе нет системной программы: список программ недоступен. Сначала запишите системное программное обеспечение.</translation>
    </message>
    <message id="IDS_NoProgramList">
        <source>Список программ прибора не прочитан: установка и удаление программ невозможны. Подключите прибор заново; если ошибка повторится, запишите системное программное обеспечение заново.</source>
        <translation>Список программ прибора не прочитан: установка и удаление программ невозможны. Подключите прибор заново; если ошибка повторится, запишите системное программное обеспечение заново.</translation>
    </message>
    <message id="IDS_NoIdentity">
        <source>Информация о приборе не прочитана: записать её нельзя. Подключите прибор заново.</source>
        <translation>Информация о приборе не прочитана: записать её нельзя. Подключите прибор заново.</translation>
    </message>
    <message id="IDS_AttachFailed">
        <source>Не удалось прочитать информацию о подключённом приборе. Работа с ним недоступна до повторного подключения.
%s</source>
        <translation>Не удалось прочитать информацию о подключённом приборе. Работа с ним недоступна до повторного подключения.
%s</translation>
    </message>
    <message id="IDS_NotANumber">
        <source>«%s» не является целым числом.</source>
        <translation>«%s» не является целым числом.</translation>
    </message>
    <message id="IDS_NumberOutOfRange">
        <source>Значение %s вне допустимых пределов (%s…%s).</source>
        <translation>Значение %s вне допустимых пределов (%s…%s).</translation>
    </message>
    <message id="IDS_IdentityWritten">
        <source>Данные прибора записаны. Они будут показаны при следующем подключении.</source>
        <translation>Данные прибора записаны. Они будут показаны при следующем подключении.</translation>
    </message>
    <message id="IDS_DeviceNoAnswer">
        <source>Прибор не отвечает: %s</source>
        <translation>Прибор не отвечает: %s</translation>
    </message>
    <message id="IDS_SimMenu">
        <source>Симулятор</source>
        <translation>Симулятор</translation>
    </message>
    <message id="IDS_SimPlug">
        <source>Подключить прибор</source>
        <translation>Подключить прибор</translation>
    </message>
    <message id="IDS_SimUnplug">
        <source>Отключить прибор</source>
        <translation>Отключить прибор</translation>
    </message>
    <message id="IDS_SimNotReady">
        <source>Прибор не готов к обмену</source>
        <translation>Прибор не готов к обмену</translation>
    </message>
    <message id="IDS_SimScreenShots">
        <source>Прибор поддерживает скриншоты</source>
        <translation>Прибор поддерживает скриншоты</translation>
    </message>
    <message id="IDS_SimReset">
        <source>Заменить прибор заготовкой</source>
        <translation>Заменить прибор заготовкой</translation>
    </message>
    <message id="IDS_SimStatus">
        <source>Симулятор: %s</source>
        <translation>Симулятор: %s</translation>
    </message>
    <message id="IDS_SimSaveError">
        <source>Не удалось сохранить состояние симулятора: %s</source>
        <translation>Не удалось сохранить состояние симулятора: %s</translation>
    </message>
    <message id="IDS_RecordSession">
        <source>Записать сеанс для сообщения об ошибке…</source>
        <translation>Записать сеанс для сообщения об ошибке…</translation>
    </message>
    <message id="IDS_RecordSessionTitle">
        <source>Запись сеанса работы с прибором</source>
        <translation>Запись сеанса работы с прибором</translation>
    </message>
    <message id="IDS_RecordSessionFilter">
        <source>Записи сеансов (*.session)</source>
        <translation>Записи сеансов (*.session)</translation>
    </message>
    <message id="IDS_RecordStop">
        <source>Остановить запись</source>
        <translation>Остановить запись</translation>
    </message>
    <message id="IDS_RecordStatus">
        <source>● Запись: %s</source>
        <translation>● Запись: %s</translation>
    </message>
    <message id="IDS_RecordStartFailed">
        <source>Не удалось начать запись сеанса: %s</source>
        <translation>Не удалось начать запись сеанса: %s</translation>
    </message>
    <message id="IDS_RecordCut">
        <source>Запись сеанса прервана: %s</source>
        <translation>Запись сеанса прервана: %s</translation>
    </message>
    <message id="IDS_ReplayStatus">
        <source>Воспроизведение: %s</source>
        <translation>Воспроизведение: %s</translation>
    </message>
    <message id="IDS_ReplayMismatch">
        <source>Воспроизведение остановлено на передаче %s: ожидалось %s, отправлено %s.</source>
        <translation>Воспроизведение остановлено на передаче %s: ожидалось %s, отправлено %s.</translation>
    </message>
    <message id="IDS_SettingsWriteError">
        <source>Не удалось записать настройки в %s.</source>
        <translation>Не удалось записать настройки в %s.</translation>
    </message>
    <message id="IDS_KeepSettings">
        <source>Сохранить настройки и результаты</source>
        <translation>Сохранить настройки и результаты</translation>
    </message>
    <message id="IDS_SelectPackage">
        <source>Выберите файл пакета</source>
        <translation>Выберите файл пакета</translation>
    </message>
    <message id="IDS_FileNotFound">
        <source>Файл: %s
 не найден!</source>
        <translation>Файл: %s
 не найден!</translation>
    </message>
    <message id="IDS_FileWriteFailed">
        <source>Не удалось записать файл:
%s</source>
        <translation>Не удалось записать файл:
%s</translation>
    </message>
    <message id="IDS_InvalidPackage">
        <source>Файл не является пакетом или поврежден!</source>
        <translation>Файл не является пакетом или поврежден!</translation>
    </message>
    <message id="IDS_EarlyVersion">
        <source>Пакет "%s v%s" уже установлен! Обновить до версии %s?</source>
        <translation>Пакет "%s v%s" уже установлен! Обновить до версии %s?</translation>
    </message>
    <message id="IDS_LoaderEarlyVersion">
        <source>"%s v%s" будет обновлен до версии %s, продолжить?</source>
        <translation>"%s v%s" будет обновлен до версии %s, продолжить?</translation>
    </message>
    <message id="IDS_SelectSysPackage">
        <source>Выберите пакет файлового менеджера</source>
        <translation>Выберите пакет файлового менеджера</translation>
    </message>
    <message id="IDS_SystemAreaTooSmall">
        <source>Системная программа пакета:
"%s"
не помещается в системную память прибора.
Требуется места: %dкБ
Доступно места: %dкБ</source>
        <translation>Системная программа пакета:
"%s"
не помещается в системную память прибора.
Требуется места: %dкБ
Доступно места: %dкБ</translation>
    </message>
    <message id="IDS_SystemUpdated">
        <source>Файловый менеджер записан в прибор.</source>
        <translation>Файловый менеджер записан в прибор.</translation>
    </message>
    <message id="IDS_UpdatesAvailable">
        <source>Доступно обновлений: %s</source>
        <translation>Доступно обновлений: %s</translation>
    </message>
    <message id="IDS_OneUpdateAvailable">
        <source>Доступно обновлений: 1</source>
        <translation>Доступно обновлений: 1</translation>
    </message>
    <message id="IDS_NoUpdatesAvailable">
        <source>Обновлений нет</source>
        <translation>Обновлений нет</translation>
    </message>
    <message id="IDS_FolderPackageInvalid">
        <source>Не является пакетом или повреждён: %s</source>
        <translation>Не является пакетом или повреждён: %s</translation>
    </message>
    <message id="IDS_UpdateAllConfirm">
        <source>Установить обновления (%s) одно за другим? Настройки и архивы сохраняются, удаляемые записи копируются в резервный файл.</source>
        <translation>Установить обновления (%s) одно за другим? Настройки и архивы сохраняются, удаляемые записи копируются в резервный файл.</translation>
    </message>
    <message id="IDS_UpdateAllSink">
        <source>Обновление программ:</source>
        <translation>Обновление программ:</translation>
    </message>
    <message id="IDS_UpdateAllSummary">
        <source>Обновлено: %s, с ошибкой: %s, пропущено: %s</source>
        <translation>Обновлено: %s, с ошибкой: %s, пропущено: %s</translation>
    </message>
    <message id="IDS_UpdateResultUpdated">
        <source>Обновлено</source>
        <translation>Обновлено</translation>
    </message>
    <message id="IDS_UpdateResultFailed">
        <source>Ошибка</source>
        <translation>Ошибка</translation>
    </message>
    <message id="IDS_UpdateResultSkipped">
        <source>Пропущено</source>
        <translation>Пропущено</translation>
    </message>
    <message id="IDS_UpdateNoLongerNewer">
        <source>Установленная версия уже не старше пакета.</source>
        <translation>Установленная версия уже не старше пакета.</translation>
    </message>
    <message id="IDS_UpdateAbandoned">
        <source>Обновление прервано.</source>
        <translation>Обновление прервано.</translation>
    </message>
    <message id="IDS_UpdateFailedDetail">
        <source>Ошибка обновления.</source>
        <translation>Ошибка обновления.</translation>
    </message>
    <message id="IDS_UpdateNotReached">
        <source>Не выполнялось: обновления остановлены на ошибке.</source>
        <translation>Не выполнялось: обновления остановлены на ошибке.</translation>
    </message>
    <message id="IDS_MenuPackageFolder">
        <source>Папка пакетов...</source>
        <translation>Папка пакетов...</translation>
    </message>
    <message id="IDS_SelectPackageFolder">
        <source>Выберите папку пакетов</source>
        <translation>Выберите папку пакетов</translation>
    </message>
    <message id="IDS_PackageFolderUnreadable">
        <source>Папка пакетов недоступна: %s</source>
        <translation>Папка пакетов недоступна: %s</translation>
    </message>
    <message id="IDS_UpdateAllBut">
        <source>Обновить все</source>
        <translation>Обновить все</translation>
    </message>
    <message id="IDS_CheckUpdatesBut">
        <source>Проверить</source>
        <translation>Проверить</translation>
    </message>
    <message id="IDS_UsbTestFailed">
        <source>Ошибка USB!!!</source>
        <translation>Ошибка USB!!!</translation>
    </message>
    <message id="IDS_ArcFlashIsInvalid">
        <source>Флэш память №2 не может быть прошита!</source>
        <translation>Флэш память №2 не может быть прошита!</translation>
    </message>
    <message id="IDS_FactoryFileMissing">
        <source>Не найден файл %s:

%s</source>
        <translation>Не найден файл %s:

%s</translation>
    </message>
    <message id="IDS_SaveTunArcs">
        <source>Сохранить настройки и архивы</source>
        <translation>Сохранить настройки и архивы</translation>
    </message>
    <message id="IDS_ProgAlreadyInstalled">
        <source>"%s v%s" уже установлен!</source>
        <translation>"%s v%s" уже установлен!</translation>
    </message>
    <message id="IDS_LaterVersion">
        <source>Пакет "%s v%s"
 не может быть установлен, т.к установлен пакет более поздней версии v%s!</source>
        <translation>Пакет "%s v%s"
 не может быть установлен, т.к установлен пакет более поздней версии v%s!</translation>
    </message>
    <message id="IDS_LoaderLaterVersion">
        <source>"%s v%s"
 не может быть обновлен, т.к установлен пакет более поздней версии v%s!</source>
        <translation>"%s v%s"
 не может быть обновлен, т.к установлен пакет более поздней версии v%s!</translation>
    </message>
    <message id="IDS_RemoveProgConf">
        <source>Вы уверены что хотите удалить программу: 

%s?

Все данные программы будет потеряны!!!</source>
        <translation>Вы уверены что хотите удалить программу: 

%s?

Все данные программы будет потеряны!!!</translation>
    </message>
    <message id="IDS_NotEnaphArcSpace">
        <source>Недостаточно места для записи архивов программы: 
"%s"
Требуется места: %dкБ
Доступно места: %dкБ</source>
        <translation>Недостаточно места для записи архивов программы: 
"%s"
Требуется места: %dкБ
Доступно места: %dкБ</translation>
    </message>
    <message id="IDS_StartDefrag">
        <source>Для записи пакета  "%s"
 необходимо произвести дефрагментацию архивов. Дефрагментация может занять несколько минут, начать?</source>
        <translation>Для записи пакета  "%s"
 необходимо произвести дефрагментацию архивов. Дефрагментация может занять несколько минут, начать?</translation>
    </message>
    <message id="IDS_DefragProgArcMes">
        <source>Производится дефрагментация архива программ, это может занять несколько минут...</source>
        <translation>Производится дефрагментация архива программ, это может занять несколько минут...</translation>
    </message>
    <message id="IDS_DefragStalled">
        <source>Дефрагментация не продвигается (выполнено %d%%). Ожидание прекращено, список программ перечитан.</source>
        <translation>Дефрагментация не продвигается (выполнено %d%%). Ожидание прекращено, список программ перечитан.</translation>
    </message>
    <message id="IDS_BackupFailed">
        <source>Не удалось сохранить резервную копию записей в файл:
%s
Ничего не удалено.</source>
        <translation>Не удалось сохранить резервную копию записей в файл:
%s
Ничего не удалено.</translation>
    </message>
    <message id="IDS_InvalidBackup">
        <source>Файл %s не является резервной копией записей прибора.</source>
        <translation>Файл %s не является резервной копией записей прибора.</translation>
    </message>
    <message id="IDS_RestoreNothingMissing">
        <source>Все записи резервной копии %s уже есть в приборе. Ничего не записано.</source>
        <translation>Все записи резервной копии %s уже есть в приборе. Ничего не записано.</translation>
    </message>
    <message id="IDS_RestoreOtherVersion">
        <source>Резервная копия %s не восстановлена: в приборе установлена другая версия этой программы (%s). Удалите её и повторите восстановление.</source>
        <translation>Резервная копия %s не восстановлена: в приборе установлена другая версия этой программы (%s). Удалите её и повторите восстановление.</translation>
    </message>
    <message id="IDS_InterruptedOperation">
        <source>Операция «%s» не была завершена: программа %s, начата %s.
Сейчас в приборе версии этой программы: %s
Резервная копия удалённых записей: %s</source>
        <translation>Операция «%s» не была завершена: программа %s, начата %s.
Сейчас в приборе версии этой программы: %s
Резервная копия удалённых записей: %s</translation>
    </message>
    <message id="IDS_JournalFailed">
        <source>Не удалось записать журнал операции в файл:
%s
Прибор не изменён.</source>
        <translation>Не удалось записать журнал операции в файл:
%s
Прибор не изменён.</translation>
    </message>
    <message id="IDS_BackupKept">
        <source>Удалённые записи программы сохранены в файле:
%s
Их можно записать обратно командой «kestactl restore».</source>
        <translation>Удалённые записи программы сохранены в файле:
%s
Их можно записать обратно командой «kestactl restore».</translation>
    </message>
    <message id="IDS_BackupSaved">
        <source>Резервная копия удалённых записей: %s</source>
        <translation>Резервная копия удалённых записей: %s</translation>
    </message>
    <message id="IDS_NoFpgaSlot">
        <source>В памяти прибора нет записи прошивки FPGA, которую можно заменить. Прошивка не записана.</source>
        <translation>В памяти прибора нет записи прошивки FPGA, которую можно заменить. Прошивка не записана.</translation>
    </message>
    <message id="IDS_FpgaWritten">
        <source>Прошивка FPGA записана в прибор.</source>
        <translation>Прошивка FPGA записана в прибор.</translation>
    </message>
    <message id="IDS_FpgaWriteNew">
        <source>В памяти прибора нет образа FPGA (его запись могла быть прервана). Записать образ из файла
%s
как новую запись?</source>
        <translation>В памяти прибора нет образа FPGA (его запись могла быть прервана). Записать образ из файла
%s
как новую запись?</translation>
    </message>
    <message id="IDS_FpgaImageMissing">
        <source>В памяти прибора нет образа FPGA. Запишите его на странице «Производство» (прошивка FPGA) или командой «kestactl flash-fpga».</source>
        <translation>В памяти прибора нет образа FPGA. Запишите его на странице «Производство» (прошивка FPGA) или командой «kestactl flash-fpga».</translation>
    </message>
    <message id="IDS_FpgaVersionShown">
        <source>Прибор сообщает версию FPGA %s.</source>
        <translation>Прибор сообщает версию FPGA %s.</translation>
    </message>
    <message id="IDS_RepeatSystemUpdate">
        <source>Обновление файлового менеджера в этом приборе не было завершено. Записать файловый менеджер версии %s заново?</source>
        <translation>Обновление файлового менеджера в этом приборе не было завершено. Записать файловый менеджер версии %s заново?</translation>
    </message>
    <message id="IDS_SystemBackupKept">
        <source>Удалённые записи файлового менеджера сохранены в файле:
%s
Чтобы завершить обновление, запустите его снова с тем же пакетом: оно будет принято при любой версии.</source>
        <translation>Удалённые записи файлового менеджера сохранены в файле:
%s
Чтобы завершить обновление, запустите его снова с тем же пакетом: оно будет принято при любой версии.</translation>
    </message>
    <message id="IDS_SystemRecordCut">
        <source>Запись файлового менеджера в памяти 0 прибора неполна: его обновление было прервано. Запустите обновление файлового менеджера снова: оно будет принято при любой версии.</source>
        <translation>Запись файлового менеджера в памяти 0 прибора неполна: его обновление было прервано. Запустите обновление файлового менеджера снова: оно будет принято при любой версии.</translation>
    </message>
    <message id="IDS_InterruptedSystemWrite">
        <source>Операция «%s» не была завершена: %s, начата %s.
Сейчас в приборе версия: %s
Резервная копия удалённых записей: %s
Чтобы завершить её, выполните ту же операцию снова с файлом %s: она будет принята при любой версии.</source>
        <translation>Операция «%s» не была завершена: %s, начата %s.
Сейчас в приборе версия: %s
Резервная копия удалённых записей: %s
Чтобы завершить её, выполните ту же операцию снова с файлом %s: она будет принята при любой версии.</translation>
    </message>
    <message id="IDS_ProgramSpace">
        <source>Программ: %s, объём %s кБ, занято %s кБ, свободно %s кБ</source>
        <translation>Программ: %s, объём %s кБ, занято %s кБ, свободно %s кБ</translation>
    </message>
    <message id="IDS_InvalidPackageFile">
        <source>Файл %s не является пакетом или поврежден: в нём нет целой записи.</source>
        <translation>Файл %s не является пакетом или поврежден: в нём нет целой записи.</translation>
    </message>
    <message id="IDS_SinkImageConfirm">
        <source>Записать файл
%s
(%s байт) в память %s по адресу %s?</source>
        <translation>Записать файл
%s
(%s байт) в память %s по адресу %s?</translation>
    </message>
    <message id="IDS_ImageEmpty">
        <source>Файл %s пуст: записывать нечего.</source>
        <translation>Файл %s пуст: записывать нечего.</translation>
    </message>
    <message id="IDS_ImageNoTarget">
        <source>Прибор не сообщил адрес записи для программы с ID %s. Ничего не записано.</source>
        <translation>Прибор не сообщил адрес записи для программы с ID %s. Ничего не записано.</translation>
    </message>
    <message id="IDS_ImagePastEnd">
        <source>Образ размером %s байт по адресу %s выходит за конец памяти %s (%s байт). Ничего не записано.</source>
        <translation>Образ размером %s байт по адресу %s выходит за конец памяти %s (%s байт). Ничего не записано.</translation>
    </message>
    <message id="IDS_ImageOutsideArea">
        <source>Адрес %s, который прибор сообщил для программы с ID %s, лежит вне области её образа. Ничего не записано.</source>
        <translation>Адрес %s, который прибор сообщил для программы с ID %s, лежит вне области её образа. Ничего не записано.</translation>
    </message>
    <message id="IDS_ImageAreaTooSmall">
        <source>Образ размером %s байт больше области образа программы с ID %s (%s байт от адреса %s). Ничего не записано.</source>
        <translation>Образ размером %s байт больше области образа программы с ID %s (%s байт от адреса %s). Ничего не записано.</translation>
    </message>
    <message id="IDS_ImageOverSystem">
        <source>Образ размером %s байт по адресу %s памяти 0 задел бы запись информации о приборе или заголовок системной записи. Ничего не записано.</source>
        <translation>Образ размером %s байт по адресу %s памяти 0 задел бы запись информации о приборе или заголовок системной записи. Ничего не записано.</translation>
    </message>
    <message id="IDS_ImageWriteCut">
        <source>Запись образа %s в память %s по адресу %s (начата %s) не была завершена: область образа может содержать его часть.
Журнал: %s
Запишите образ снова.</source>
        <translation>Запись образа %s в память %s по адресу %s (начата %s) не была завершена: область образа может содержать его часть.
Журнал: %s
Запишите образ снова.</translation>
    </message>
    <message id="IDS_FactoryWriteCut">
        <source>Заводская запись системы из %s (начата %s) не была завершена.
Журнал: %s
Запустите её снова (кнопка «Прошить файловый менеджер» на странице «Производство» или kestactl flash-system): размеры памяти будут взяты из журнала.</source>
        <translation>Заводская запись системы из %s (начата %s) не была завершена.
Журнал: %s
Запустите её снова (кнопка «Прошить файловый менеджер» на странице «Производство» или kestactl flash-system): размеры памяти будут взяты из журнала.</translation>
    </message>
    <message id="IDS_IdentityImplausible">
        <source>Информация о приборе не содержит правдоподобных размеров памяти (страницы %s и %s байт, объёмы %s и %s байт): память прибора недоступна. Журнал прерванной заводской записи: %s</source>
        <translation>Информация о приборе не содержит правдоподобных размеров памяти (страницы %s и %s байт, объёмы %s и %s байт): память прибора недоступна. Журнал прерванной заводской записи: %s</translation>
    </message>
    <message id="IDS_FpgaCopyElsewhere">
        <source>Копию образа FPGA нельзя сохранить рядом с файлом прошивки (%s); она сохранена в %s.</source>
        <translation>Копию образа FPGA нельзя сохранить рядом с файлом прошивки (%s); она сохранена в %s.</translation>
    </message>
    <message id="IDS_FpgaCopyNotSaved">
        <source>Копию образа FPGA нельзя сохранить (%s): образ записывается в прибор без копии.</source>
        <translation>Копию образа FPGA нельзя сохранить (%s): образ записывается в прибор без копии.</translation>
    </message>
    <message id="IDS_ImageWritten">
        <source>Образ записан в память %s по адресу %s.</source>
        <translation>Образ записан в память %s по адресу %s.</translation>
    </message>
    <message id="IDS_VerifyFailed">
        <source>Ошибка проверки записи: флэш-память по адресу %s не содержит записанных данных.</source>
        <translation>Ошибка проверки записи: флэш-память по адресу %s не содержит записанных данных.</translation>
    </message>
    <message id="IDS_DeviceOpenFailed">
        <source>Прибор подключён, но открыть его не удалось: у вас нет доступа к USB-устройству 1333:0001. Либо нет правила доступа (его ставит пакет kesta-awp: /usr/lib/udev/rules.d/70-kesta.rules), либо вы работаете не за этим компьютером, а через удалённый сеанс; тогда добавьте себя в группу plugdev и войдите в систему заново. После установки правила выполните команду sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger и подключите прибор заново.</source>
        <translation>Прибор подключён, но открыть его не удалось: у вас нет доступа к USB-устройству 1333:0001. Либо нет правила доступа (его ставит пакет kesta-awp: /usr/lib/udev/rules.d/70-kesta.rules), либо вы работаете не за этим компьютером, а через удалённый сеанс; тогда добавьте себя в группу plugdev и войдите в систему заново. После установки правила выполните команду sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger и подключите прибор заново.</translation>
    </message>
    <message id="IDS_NeedSyncData">
        <source>Синхронизация данных архива может занять несколько минут, продолжить?</source>
        <translation>Синхронизация данных архива может занять несколько минут, продолжить?</translation>
    </message>
    <message id="IDS_SyncInProgress">
        <source>Синхронизация архивов программ.</source>
        <translation>Синхронизация архивов программ.</translation>
    </message>
    <message id="IDS_ResultsDbError">
        <source>Ошибка базы данных результатов (%s).</source>
        <translation>Ошибка базы данных результатов (%s).</translation>
    </message>
    <message id="IDS_ResultsServerLost">
        <source>Связь с сервером базы результатов %s потеряна; архив, который записывался, не сохранён. Повторите синхронизацию, когда сервер будет доступен.</source>
        <translation>Связь с сервером базы результатов %s потеряна; архив, который записывался, не сохранён. Повторите синхронизацию, когда сервер будет доступен.</translation>
    </message>
    <message id="IDS_RefreshResults">
        <source>Обновить результаты (F5)</source>
        <translation>Обновить результаты (F5)</translation>
    </message>
    <message id="IDS_FilterSearch">
        <source>&amp;Найти:</source>
        <translation>&amp;Найти:</translation>
    </message>
    <message id="IDS_FilterSearchHint">
        <source>название, преобразователь, заключение</source>
        <translation>название, преобразователь, заключение</translation>
    </message>
    <message id="IDS_FilterFrom">
        <source>&amp;С:</source>
        <translation>&amp;С:</translation>
    </message>
    <message id="IDS_FilterTo">
        <source>&amp;По:</source>
        <translation>&amp;По:</translation>
    </message>
    <message id="IDS_FilterDateHint">
        <source>дд.мм.гггг</source>
        <translation>дд.мм.гггг</translation>
    </message>
    <message id="IDS_FilterDevice">
        <source>П&amp;рибор №:</source>
        <translation>П&amp;рибор №:</translation>
    </message>
    <message id="IDS_FilterNoConclusion">
        <source>&amp;Без заключения</source>
        <translation>&amp;Без заключения</translation>
    </message>
    <message id="IDS_FilterCount">
        <source>%s из %s</source>
        <translation>%s из %s</translation>
    </message>
    <message id="IDS_NumberLocale">
        <source>ru_RU</source>
        <translation>ru_RU</translation>
    </message>
    <message id="IDS_FilterBadDate">
        <source>«%s» — не дата (%s)</source>
        <translation>«%s» — не дата (%s)</translation>
    </message>
    <message id="IDS_FilterNotApplied">
        <source>Фильтр не применён: заключение не сохранено</source>
        <translation>Фильтр не применён: заключение не сохранено</translation>
    </message>
    <message id="IDS_MenuFile">
        <source>&amp;Файл</source>
        <translation>&amp;Файл</translation>
    </message>
    <message id="IDS_ExportCsv">
        <source>&amp;Экспорт…</source>
        <translation>&amp;Экспорт…</translation>
    </message>
    <message id="IDS_ExportCsvTitle">
        <source>Экспорт найденных строк в CSV</source>
        <translation>Экспорт найденных строк в CSV</translation>
    </message>
    <message id="IDS_CsvFilter">
        <source>Таблицы CSV (*.csv)</source>
        <translation>Таблицы CSV (*.csv)</translation>
    </message>
    <message id="IDS_ExportCsvProgress">
        <source>Экспорт строк результатов…</source>
        <translation>Экспорт строк результатов…</translation>
    </message>
    <message id="IDS_ExportCsvDone">
        <source>Строк экспортировано: %s, файл %s</source>
        <translation>Строк экспортировано: %s, файл %s</translation>
    </message>
    <message id="IDS_ExportCsvCancelled">
        <source>Экспорт отменён; файл не записан.</source>
        <translation>Экспорт отменён; файл не записан.</translation>
    </message>
    <message id="IDS_ResultsTableUnavailable">
        <source>Таблица результатов %s не открывается; она оставлена как есть и не синхронизирована.</source>
        <translation>Таблица результатов %s не открывается; она оставлена как есть и не синхронизирована.</translation>
    </message>
    <message id="IDS_ResultsDbLocked">
        <source>База результатов %s занята другой программой. Повторите, когда та её освободит.</source>
        <translation>База результатов %s занята другой программой. Повторите, когда та её освободит.</translation>
    </message>
    <message id="IDS_ResultsDbReadOnly">
        <source>База результатов %s доступна только для чтения: записи в неё запрещены. Заключения не вводятся, строки не удаляются.</source>
        <translation>База результатов %s доступна только для чтения: записи в неё запрещены. Заключения не вводятся, строки не удаляются.</translation>
    </message>
    <message id="IDS_FleetNotRecorded">
        <source>Реестр приборов в базе %s не обновлён; работа с прибором продолжается.</source>
        <translation>Реестр приборов в базе %s не обновлён; работа с прибором продолжается.</translation>
    </message>
    <message id="IDS_FleetSheet">
        <source>Приборы</source>
        <translation>Приборы</translation>
    </message>
    <message id="IDS_FleetFilter">
        <source>Отбор: номер, версия, программа, рабочее место…</source>
        <translation>Отбор: номер, версия, программа, рабочее место…</translation>
    </message>
    <message id="IDS_FleetHistory">
        <source>История выбранного прибора</source>
        <translation>История выбранного прибора</translation>
    </message>
    <message id="IDS_FleetSerial">
        <source>№ прибора</source>
        <translation>№ прибора</translation>
    </message>
    <message id="IDS_FleetHardware">
        <source>Версия HW</source>
        <translation>Версия HW</translation>
    </message>
    <message id="IDS_FleetMade">
        <source>Дата изготовления</source>
        <translation>Дата изготовления</translation>
    </message>
    <message id="IDS_FleetSystem">
        <source>Системная программа</source>
        <translation>Системная программа</translation>
    </message>
    <message id="IDS_FleetFpga">
        <source>ПЛИС</source>
        <translation>ПЛИС</translation>
    </message>
    <message id="IDS_FleetPrograms">
        <source>Программы</source>
        <translation>Программы</translation>
    </message>
    <message id="IDS_FleetLastSeen">
        <source>Последнее подключение</source>
        <translation>Последнее подключение</translation>
    </message>
    <message id="IDS_FleetLastSync">
        <source>Последняя синхронизация</source>
        <translation>Последняя синхронизация</translation>
    </message>
    <message id="IDS_FleetWorkstation">
        <source>Рабочее место</source>
        <translation>Рабочее место</translation>
    </message>
    <message id="IDS_FleetUser">
        <source>Пользователь</source>
        <translation>Пользователь</translation>
    </message>
    <message id="IDS_FleetFirstSeen">
        <source>Впервые подключён</source>
        <translation>Впервые подключён</translation>
    </message>
    <message id="IDS_FleetTime">
        <source>Время</source>
        <translation>Время</translation>
    </message>
    <message id="IDS_FleetOperation">
        <source>Операция</source>
        <translation>Операция</translation>
    </message>
    <message id="IDS_FleetProgram">
        <source>Программа</source>
        <translation>Программа</translation>
    </message>
    <message id="IDS_FleetVersions">
        <source>Версия: было → стало</source>
        <translation>Версия: было → стало</translation>
    </message>
    <message id="IDS_FleetResult">
        <source>Итог</source>
        <translation>Итог</translation>
    </message>
    <message id="IDS_FleetSucceeded">
        <source>выполнено</source>
        <translation>выполнено</translation>
    </message>
    <message id="IDS_FleetFailed">
        <source>ошибка</source>
        <translation>ошибка</translation>
    </message>
    <message id="IDS_DeleteResultRow">
        <source>Удалить запись %s?</source>
        <translation>Удалить запись %s?</translation>
    </message>
    <message id="IDS_ParadoxRefused">
        <source>Файл %s не является таблицей результатов контроля; ничего не импортировано.</source>
        <translation>Файл %s не является таблицей результатов контроля; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxMissing">
        <source>Файл %s не найден; ничего не импортировано.</source>
        <translation>Файл %s не найден; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxUnreadable">
        <source>Файл %s не удаётся прочитать; ничего не импортировано.</source>
        <translation>Файл %s не удаётся прочитать; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxColumnCount">
        <source>В таблице %s столбцов: %s, а в таблице результатов контроля их двенадцать (ID … SliderNum) или первые десять; ничего не импортировано.</source>
        <translation>В таблице %s столбцов: %s, а в таблице результатов контроля их двенадцать (ID … SliderNum) или первые десять; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxColumn">
        <source>В таблице %s столбец %s — «%s» или другого типа, а ожидался %s; ничего не импортировано.</source>
        <translation>В таблице %s столбец %s — «%s» или другого типа, а ожидался %s; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxCutShort">
        <source>Файл %s обрезан: по заголовку в нём %s байт, а в файле %s; ничего не импортировано.</source>
        <translation>Файл %s обрезан: по заголовку в нём %s байт, а в файле %s; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxBlocksDamaged">
        <source>В таблице %s повреждена цепочка блоков данных (блок %s); ничего не импортировано.</source>
        <translation>В таблице %s повреждена цепочка блоков данных (блок %s); ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxRowCount">
        <source>Таблица %s повреждена: в заголовке записей %s, а в блоках данных %s; ничего не импортировано.</source>
        <translation>Таблица %s повреждена: в заголовке записей %s, а в блоках данных %s; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxCodePage">
        <source>Таблица %s записана в кодовой странице %s, которую программа не читает (читаются 1251 и 866); ничего не импортировано.</source>
        <translation>Таблица %s записана в кодовой странице %s, которую программа не читает (читаются 1251 и 866); ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxCodePageUnstated">
        <source>В таблице %s кодовая страница не указана; тексты прочитаны как Windows-1251.</source>
        <translation>В таблице %s кодовая страница не указана; тексты прочитаны как Windows-1251.</translation>
    </message>
    <message id="IDS_ParadoxNoBlobFile">
        <source>Нет файла %s, в котором хранится C-скан записи %s; ничего не импортировано.</source>
        <translation>Нет файла %s, в котором хранится C-скан записи %s; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxEmptyBlobFile">
        <source>Файл %s пуст, а в нём хранится C-скан записи %s; ничего не импортировано.</source>
        <translation>Файл %s пуст, а в нём хранится C-скан записи %s; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxBadBlob">
        <source>В файле %s нет C-скана записи %s: файл повреждён или принадлежит другой таблице; ничего не импортировано.</source>
        <translation>В файле %s нет C-скана записи %s: файл повреждён или принадлежит другой таблице; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxShortImage">
        <source>В таблице %s C-скан записи %s короче, чем Width × Height; ничего не импортировано.</source>
        <translation>В таблице %s C-скан записи %s короче, чем Width × Height; ничего не импортировано.</translation>
    </message>
    <message id="IDS_ParadoxRowsLeftOut">
        <source>В таблице %s пропущены записи, C-скан которых не читается (%s): %s; остальные записи импортированы.</source>
        <translation>В таблице %s пропущены записи, C-скан которых не читается (%s): %s; остальные записи импортированы.</translation>
    </message>
    <message id="IDS_ParadoxRepeatedIds">
        <source>В таблице %s повторяются ID (записей: %s); каждая запись импортирована один раз, с последним заключением.</source>
        <translation>В таблице %s повторяются ID (записей: %s); каждая запись импортирована один раз, с последним заключением.</translation>
    </message>
    <message id="IDS_ParadoxRowsWithoutKey">
        <source>В таблице %s записей без ID, даты и названия: %s; они не импортированы.</source>
        <translation>В таблице %s записей без ID, даты и названия: %s; они не импортированы.</translation>
    </message>
    <message id="IDS_DeviceName">
        <source>КЕСТА-С</source>
        <translation>КЕСТА-С</translation>
    </message>
    <message id="IDS_ImpedProgName">
        <source>Импедансный дефектоскоп</source>
        <translation>Импедансный дефектоскоп</translation>
    </message>
    <message id="IDS_EddyProgName">
        <source>Вихретоковый дефектоскоп</source>
        <translation>Вихретоковый дефектоскоп</translation>
    </message>
    <message id="IDS_Protocol">
        <source>Протокол контроля</source>
        <translation>Протокол контроля</translation>
    </message>
    <message id="IDS_ControlResult">
        <source>Результат контроля</source>
        <translation>Результат контроля</translation>
    </message>
    <message id="IDS_Units_mm">
        <source> мм</source>
        <translation> мм</translation>
    </message>
    <message id="IDS_RepObjectName">
        <source>Результат контроля:</source>
        <translation>Результат контроля:</translation>
    </message>
    <message id="IDS_RepDeviceNumber">
        <source>Серийный номер прибора:</source>
        <translation>Серийный номер прибора:</translation>
    </message>
    <message id="IDS_RepControlDate">
        <source>Дата контроля:</source>
        <translation>Дата контроля:</translation>
    </message>
    <message id="IDS_RepProbe">
        <source>Преобразователь:</source>
        <translation>Преобразователь:</translation>
    </message>
    <message id="IDS_RepSlider">
        <source>Слайдер:</source>
        <translation>Слайдер:</translation>
    </message>
    <message id="IDS_RepConclusion">
        <source>Заключение:</source>
        <translation>Заключение:</translation>
    </message>
    <message id="IDS_RepSign">
        <source>Подпись ____________ /____________ /</source>
        <translation>Подпись ____________ /____________ /</translation>
    </message>
    <message id="IDS_RepPrintDate">
        <source>Дата распечатки:</source>
        <translation>Дата распечатки:</translation>
    </message>
    <message id="IDS_RepDateLocale">
        <source>ru_RU</source>
        <translation>ru_RU</translation>
    </message>
    <message id="IDS_ExportPdf">
        <source>Экспорт протокола в PDF</source>
        <translation>Экспорт протокола в PDF</translation>
    </message>
    <message id="IDS_PdfFilter">
        <source>Документы PDF (*.pdf)</source>
        <translation>Документы PDF (*.pdf)</translation>
    </message>
    <message id="IDS_PdfSaveError">
        <source>Не удалось записать файл %s: %s</source>
        <translation>Не удалось записать файл %s: %s</translation>
    </message>
    <message id="IDS_NoPrinter">
        <source>Принтер не найден. Установите принтер или сохраните протокол в PDF.</source>
        <translation>Принтер не найден. Установите принтер или сохраните протокол в PDF.</translation>
    </message>
    <message id="IDS_ProtocolRowGone">
        <source>Строка таблицы %s удалена после того, как список строк был составлен. Повторите команду.</source>
        <translation>Строка таблицы %s удалена после того, как список строк был составлен. Повторите команду.</translation>
    </message>
    <message id="IDS_BatchProtocols">
        <source>Протоколы нескольких строк</source>
        <translation>Протоколы нескольких строк</translation>
    </message>
    <message id="IDS_BatchButton">
        <source>Протоколы…</source>
        <translation>Протоколы…</translation>
    </message>
    <message id="IDS_BatchSelectedRows">
        <source>Выделенные строки (%s)</source>
        <translation>Выделенные строки (%s)</translation>
    </message>
    <message id="IDS_BatchAllRows">
        <source>Все строки таблицы на странице (%s)</source>
        <translation>Все строки таблицы на странице (%s)</translation>
    </message>
    <message id="IDS_BatchToPdf">
        <source>Сохранить в один файл PDF, по протоколу на страницу</source>
        <translation>Сохранить в один файл PDF, по протоколу на страницу</translation>
    </message>
    <message id="IDS_BatchToPrinter">
        <source>Напечатать на принтере по умолчанию</source>
        <translation>Напечатать на принтере по умолчанию</translation>
    </message>
    <message id="IDS_BatchToPreview">
        <source>Предварительный просмотр</source>
        <translation>Предварительный просмотр</translation>
    </message>
    <message id="IDS_BatchProgress">
        <source>Протокол %s из %s</source>
        <translation>Протокол %s из %s</translation>
    </message>
    <message id="IDS_BatchSaved">
        <source>Протоколов сохранено: %s, файл %s</source>
        <translation>Протоколов сохранено: %s, файл %s</translation>
    </message>
    <message id="IDS_SameObject">
        <source>Тот же объект</source>
        <translation>Тот же объект</translation>
    </message>
    <message id="IDS_SameObjectTitle">
        <source>Тот же объект: %s</source>
        <translation>Тот же объект: %s</translation>
    </message>
    <message id="IDS_SameObjectNone">
        <source>Других строк с именем «%s» нет.</source>
        <translation>Других строк с именем «%s» нет.</translation>
    </message>
    <message id="IDS_SameObjectCurrent">
        <source>Текущая строка %s, %s, прибор %s</source>
        <translation>Текущая строка %s, %s, прибор %s</translation>
    </message>
    <message id="IDS_SameObjectOther">
        <source>Строка %s, %s, прибор %s</source>
        <translation>Строка %s, %s, прибор %s</translation>
    </message>
    <message id="IDS_ResColNumber">
        <source>№</source>
        <translation>№</translation>
    </message>
    <message id="IDS_ResColName">
        <source>Название</source>
        <translation>Название</translation>
    </message>
    <message id="IDS_ResColDevice">
        <source>№ прибора</source>
        <translation>№ прибора</translation>
    </message>
    <message id="IDS_ResColProbe">
        <source>Преобразователь</source>
        <translation>Преобразователь</translation>
    </message>
    <message id="IDS_ResColSlider">
        <source>Слайдер</source>
        <translation>Слайдер</translation>
    </message>
    <message id="IDS_ResColDate">
        <source>Дата контроля</source>
        <translation>Дата контроля</translation>
    </message>
    <message id="IDS_ConclusionBox">
        <source>Заключение</source>
        <translation>Заключение</translation>
    </message>
    <message id="IDS_ConclusionWriter">
        <source>Сохранил(а) %s
%s</source>
        <translation>Сохранил(а) %s
%s</translation>
    </message>
    <message id="IDS_ConclusionReplacedNote">
        <source>Заменяет заключение, которое %s сохранил(а) %s</source>
        <translation>Заменяет заключение, которое %s сохранил(а) %s</translation>
    </message>
    <message id="IDS_ConclusionReplaced">
        <source>Ваше заключение к строке %s («%s»), сохранённое %s, заменено: %s сохранил(а) другое %s.
Ваше заключение было:
%s</source>
        <translation>Ваше заключение к строке %s («%s»), сохранённое %s, заменено: %s сохранил(а) другое %s.
Ваше заключение было:
%s</translation>
    </message>
    <message id="IDS_ConclusionRowGone">
        <source>Строка удалена на другом рабочем месте, заключение к ней не сохранено:
%s</source>
        <translation>Строка удалена на другом рабочем месте, заключение к ней не сохранено:
%s</translation>
    </message>
    <message id="IDS_RepConclusionBy">
        <source>Заключение записал(а): %s, %s</source>
        <translation>Заключение записал(а): %s, %s</translation>
    </message>
    <message id="IDS_RepInspector">
        <source>Контроль выполнил(а): %s</source>
        <translation>Контроль выполнил(а): %s</translation>
    </message>
    <message id="IDS_LogoUnreadable">
        <source>Не удаётся прочитать изображение логотипа «%s».</source>
        <translation>Не удаётся прочитать изображение логотипа «%s».</translation>
    </message>
    <message id="IDS_MenuSettings">
        <source>Настройки...</source>
        <translation>Настройки...</translation>
    </message>
    <message id="IDS_SettingsCaption">
        <source>Настройки</source>
        <translation>Настройки</translation>
    </message>
    <message id="IDS_SettingsLab">
        <source>Лаборатория (нижний колонтитул протокола)</source>
        <translation>Лаборатория (нижний колонтитул протокола)</translation>
    </message>
    <message id="IDS_SettingsOrganisation">
        <source>Организация:</source>
        <translation>Организация:</translation>
    </message>
    <message id="IDS_SettingsAddress">
        <source>Адрес, аккредитация:</source>
        <translation>Адрес, аккредитация:</translation>
    </message>
    <message id="IDS_SettingsLogo">
        <source>Логотип:</source>
        <translation>Логотип:</translation>
    </message>
    <message id="IDS_SettingsChoose">
        <source>Выбрать...</source>
        <translation>Выбрать...</translation>
    </message>
    <message id="IDS_SettingsClear">
        <source>Убрать</source>
        <translation>Убрать</translation>
    </message>
    <message id="IDS_SettingsNoLogo">
        <source>Без логотипа</source>
        <translation>Без логотипа</translation>
    </message>
    <message id="IDS_SettingsLogoBad">
        <source>Изображение не читается</source>
        <translation>Изображение не читается</translation>
    </message>
    <message id="IDS_SettingsLogoCaption">
        <source>Выберите изображение логотипа</source>
        <translation>Выберите изображение логотипа</translation>
    </message>
    <message id="IDS_ImageFilter">
        <source>Изображения</source>
        <translation>Изображения</translation>
    </message>
    <message id="IDS_SettingsInspector">
        <source>Контролёр (пользователь %s)</source>
        <translation>Контролёр (пользователь %s)</translation>
    </message>
    <message id="IDS_SettingsInspectorName">
        <source>Фамилия, имя:</source>
        <translation>Фамилия, имя:</translation>
    </message>
    <message id="IDS_SettingsQualification">
        <source>Квалификация:</source>
        <translation>Квалификация:</translation>
    </message>
    <message id="IDS_SettingsNotSaved">
        <source>Не удаётся записать настройки в файл «%s».</source>
        <translation>Не удаётся записать настройки в файл «%s».</translation>
    </message>
    <message id="IDS_CscanKey0">
        <source>0 — пусто</source>
        <translation>0 — пусто</translation>
    </message>
    <message id="IDS_CscanKey1">
        <source>1 — отметка 1-го рода</source>
        <translation>1 — отметка 1-го рода</translation>
    </message>
    <message id="IDS_CscanKey2">
        <source>2 — отметка 2-го рода</source>
        <translation>2 — отметка 2-го рода</translation>
    </message>
    <message id="IDS_CscanKey3">
        <source>3 и выше — иное значение</source>
        <translation>3 и выше — иное значение</translation>
    </message>
    <message id="IDS_CscanPointer">
        <source>Столбец %s, строка %s: x %s–%s мм, y %s–%s мм; значение %s</source>
        <translation>Столбец %s, строка %s: x %s–%s мм, y %s–%s мм; значение %s</translation>
    </message>
</context>
</TS>
