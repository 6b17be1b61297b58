/*
 * Fills a table with the panel's Russian texts and returns it by value, a fresh one on each call.
 * Widget captions are keyed by control id, while units, measurement names and dialog texts are
 * plain sequences in which the position of an entry tells what it is.
 */
#include "panel/PanelTexts.h"

#include "panel/PanelIds.h"

namespace velmora {

PanelTextTable MakePanelTextTable() {
  PanelTextTable t;
  t.windowTitle = "Velmora";
  // One entry for each caption that PanelLayout.cpp places. The spaces belong to the texts: they
  // pad the words to between 11 and 13 characters and keep them roughly centred.
  t.captions = {
      {kIdCapPosition1, "  Позиция  "},     {kIdCapVolts1, " Вольт/дел "},
      {kIdCapCoupling1, "   Вход    "},     {kIdCapProbe1, "  Пробник  "},
      {kIdCapPosition2, "  Позиция  "},     {kIdCapVolts2, " Вольт/дел "},
      {kIdCapCoupling2, "   Вход    "},     {kIdCapProbe2, "  Пробник  "},
      {kIdCapPositionMath, "  Позиция  "},  {kIdCapMathOperation, "  Операция  "},
      {kIdCapInterpolation, "Интерполяция"}, {kIdCapPersistence, "  Свечение  "},
      {kIdCapHorizontalPosition, "  Позиция  "}, {kIdCapTimebase, "  Сек/дел  "},
      {kIdCapAcquisition, " Сбор данных "}, {kIdCapAverages, " Усреднения "},
      {kIdCapLevel, "  Уровень  "},         {kIdCapTriggerSource, "  Источник  "},
      {kIdCapSlope, "   Фронт   "},         {kIdCapTriggerMode, "   Режим   "},
  };
  t.buttonCaptions = {
      {kIdChannel1, "КАНАЛ 1"},   {kIdChannel2, "КАНАЛ 2"},   {kIdMath, "МАТЕМАТ"},
      {kIdHorizontal, "ГОРИЗОНТ"}, {kIdTrigger, "ЗАПУСК"},      {kIdInvert1, "ИНВЕРСИЯ"},
      {kIdInvert2, "ИНВЕРСИЯ"},   {kIdView, "ВИД"},           {kIdSpectrum, "СПЕКТР"},
      {kIdExit, "ВЫХОД"},         {kIdExpand, "РАЗВЕРНУТЬ"},  {kIdMeasure, "ИЗМЕРЕНИЯ"},
      {kIdRun, "ПУСК"},           {kIdRecord, "ЗАПИСЬ"},
  };
  t.channelPrefix = "К";
  // DisplayCaptions.cpp spells this word and the trigger, delay, vertical position and division
  // words as its own literals, so a change here does not reach the captions built there.
  t.horizontal = "Гор";
  t.trigger = "Триг";
  t.delay = "Поз";
  t.verticalPosition = "верт.поз.";
  t.divisions = "дел";
  t.mathName = "Мат.";
  // Units run from small to large, each 1000 times the one before. Time and voltage begin below
  // the base unit, so the second is at index 4 and the volt at index 2.
  t.frequencyUnits = {"Гц", "кГц", "МГц", "ГГц"};
  t.angleUnits = {"°"};
  t.timeUnits = {"пс", "нс", "мкс", "мс", "с"};
  t.voltageUnits = {"мкВ", "мВ", "В", "кВ"};
  // The entry for no measurement stands last, at index 16; the two cursor readout lists below end
  // the same way, at 7 and 3.
  t.measurementNames = {"Частота",    "Период",      "Среднее",     "Размах",     "СКЗ",
                        "Минимум",    "Максимум",    "Нарастание",  "Спад",       "Пол.импульс",
                        "Отр.импульс", "Пол.выброс", "Отр.выброс", "Высокое",    "Низкое",
                        "Фаза",       "Нет"};
  t.timeCursorReadouts = {"Разность,В", "Разность,с", "Курсор1,с", "Курсор1,В",
                          "Курсор2,с",  "Курсор2,В",  "Частота",   "Нет"};
  t.levelCursorReadouts = {"Разность,В", "Курсор1", "Курсор2", "Нет"};
  t.cursorChannels = {"Канал 1", "Канал 2"};
  t.measureDialog = {"Измерения", " Источник ", "  Тип  ", "  Поле",      "Гор.курсоры",
                     "Верт.курсоры", "Установить", "Отмена"};
  t.recording = {"Временная реализация сигнала\n", "Дата", "Время", "Канал", "Мат.канал",
                 "мкc", "Записать сигнал в файл", "Все файлы", "Файл результатов"};
  t.spectrum = {"Спектр", "Мат.канал", "Канал", " уровень(СКЗ) ", "Частота ", "дБ", "Весовое окно"};
  t.spectrumWindows = {"Прямоугольное", "Хана", "Хэмминга", "Блэкмана", "Блэкмана стд", "Барлета"};
  return t;
}

} // namespace velmora
