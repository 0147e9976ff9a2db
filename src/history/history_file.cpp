/*
 * Creates the objects that tie a pen description to a history file, and keeps a recorder in its
 * list for as long as it lives. Creation copies the description first, because opening uses the
 * copied file name. A new file is then opened at once, while append mode just marks the header as
 * written.
 */
#include "history/history_file.h"

#include "devices/device_list.h"

namespace ostrevia {

bool HistoryFile::OpenFile(HistoryStream& stream, const std::string& name, int mode, std::string* error) {
  return stream.Open(name, mode, error);
}

namespace {

// Both kinds of history file take the same pen description from their source.
template <typename File, typename Source>
void CopySource(File& file, const Source& source) {
  file.DeviceLabels = source.DeviceLabels;
  file.ParameterNames = source.ParameterNames;
  file.Tags = source.Tags;
  file.Units = source.Units;
  file.FileName = source.FileName;
  file.RateSeconds = source.RateSeconds;
}

}  // namespace

std::unique_ptr<HistoryFile> HistoryFile::Create(const HistoryFileSource& source, int mode,
                                                 TConstantLines* constantLines, std::string* error,
                                                 RecorderList* recorders) {
  // The constructor is private and out of reach for make_unique, hence the plain new.
  std::unique_ptr<HistoryFile> file(new HistoryFile);
  CopySource(*file, source);
  if (mode == kOpenNew) {
    file->HeaderWritten = false;
    // A failure here comes before the object joins the list, so its destructor has nothing to
    // remove.
    if (!file->Open(kOpenNew, error)) return nullptr;
  } else if (mode == kOpenAppend) {
    file->HeaderWritten = true;
  }
  if (constantLines) file->ConstantLines = constantLines;
  if (recorders) {
    recorders->Add(file.get());
    // Kept for the destructor, which means the list has to outlive this object.
    file->recorders_ = recorders;
  }
  return file;
}

HistoryFile::~HistoryFile() {
  if (recorders_) recorders_->Remove(this);
}

bool HistoryFile::Differs(const HistoryFileSource& source) const {
  // Tags, units and the rate are not compared, so a change in those alone gives false.
  return DeviceLabels != source.DeviceLabels || ParameterNames != source.ParameterNames ||
         FileName != source.FileName;
}

std::unique_ptr<LegacyHistoryFile> LegacyHistoryFile::Create(const LegacyHistoryFileSource& source, int mode,
                                                             std::string* error) {
  std::unique_ptr<LegacyHistoryFile> file(new LegacyHistoryFile);
  CopySource(*file, source);
  if (mode == kOpenNew) {
    if (!file->Open(kOpenNew, error)) return nullptr;
  } else if (mode == kOpenAppend) {
    file->HeaderWritten = true;
  }
  return file;
}

}  // namespace ostrevia
