// The texts of a recording file and of its save dialog, from the panel's text
// table.
#ifndef SETTINGS_RECORDTEXTS_H
#define SETTINGS_RECORDTEXTS_H

#include <string>

namespace velmora {

struct RecordTexts {
  std::string title = "Временная реализация сигнала\n";
  std::string date = "Дата";
  std::string time = "Время";
  std::string channel = "Канал";
  std::string mathChannel = "Мат.канал";
  std::string microseconds = "мкc"; // the last letter is a Latin c
  std::string millivolts = "мВ";
  std::string dialogTitle = "Записать сигнал в файл";
  std::string resultFiles = "Файл результатов";
  std::string allFiles = "Все файлы";
  std::string messageCaption = "Velmora";
  std::string noSignal = "Нет сигнала для записи: на экран ещё не пришло ни одного отсчёта.";
};

} // namespace velmora

#endif
