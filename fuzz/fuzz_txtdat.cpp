// TTxtDatFile: any bytes as an update list, in either format. Loading throws only its own
// errors; every row that loaded reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>

#include "FuzzCheck.h"
#include "TxtDat_Unt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzedDataProvider data(AData, ASize);
  TTxtDatFile file;
  file.SetFileFormat(data.ConsumeIntegralInRange<int>(0, 1));
  if (data.ConsumeBool()) file.SetInLineSeprate(QString::fromUtf8(data.ConsumeRandomLengthString(3)));
  const std::string bytes = data.ConsumeRemainingBytesAsString();
  QByteArray content(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&content);
  buffer.open(QIODevice::ReadOnly);
  try {
    file.LoadFromStream(buffer);
  } catch (const EMervoliteError&) {
    // An empty line ends the load with the program's own error.
  }
  for (int i = 0; i < file.Count(); ++i) {
    FUZZ_CHECK(file.Rows(i) != nullptr);
    try {
      (void)file.RowText(i);
    } catch (const EMervoliteError&) {
    }
  }
  FUZZ_CHECK(file.Rows(file.Count()) == nullptr);
  FUZZ_CHECK(file.Rows(-1) == nullptr);
  (void)file.IndexOf(QStringLiteral("mervolite"));
  if (file.Count() > 0) file.Delete(0);
  return 0;
}
