/*
 * Converts Chinese text with OpenCC configurations that are loaded on first use and kept in a
 * process-wide map. ConvertChinese returns empty text unchanged and otherwise asks ConverterOf for
 * the named converter. ConverterOf rejects names outside ChineseConversions, then creates the
 * converter under a global lock. Each TConverter owns one OpenCC handle and serialises its
 * conversions with its own mutex, so different configurations can convert in parallel.
 */
#include "ChineseConvert.h"

#include <opencc.h>

#include <map>
#include <memory>
#include <mutex>

#include "Errors.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const char kDataDir[] = "/usr/share/opencc/";

// One loaded configuration: the handle and the lock that lets one thread use it at a time.
class TConverter {
 public:
  explicit TConverter(const QString& AName) {
    const QByteArray file = QByteArray(kDataDir) + AName.toUtf8() + ".json";
    FHandle = opencc_open(file.constData());
    // Failure is reported as the handle value -1, not null. The throw leaves the map slot empty,
    // so a later call tries to load the file again.
    if (FHandle == reinterpret_cast<opencc_t>(-1))
      throw EConvertError(u"OpenCC 配置 %1 无法载入：%2"_s.arg(AName, QString::fromUtf8(opencc_error())));
  }
  ~TConverter() { opencc_close(FHandle); }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  QString Convert(const QString& AText) {
    const QByteArray in = AText.toUtf8();
    // The UTF-8 encoding happens before the lock, so only the library call is serialised.
    std::lock_guard<std::mutex> lock(FLock);
    char* out = opencc_convert_utf8(FHandle, in.constData(), static_cast<size_t>(in.size()));
    if (out == nullptr) throw EConvertError(u"OpenCC 转换失败：%1"_s.arg(QString::fromUtf8(opencc_error())));
    const QString result = QString::fromUtf8(out);
    opencc_convert_utf8_free(out);
    return result;
  }

 private:
  opencc_t FHandle;
  std::mutex FLock;
};

std::mutex GLoadLock;
std::map<QString, std::unique_ptr<TConverter>>& Loaded() {
  static std::map<QString, std::unique_ptr<TConverter>> loaded;
  return loaded;
}

TConverter& ConverterOf(const QString& AName) {
  if (!ChineseConversions().contains(AName)) throw EConvertError(u"没有这种转换：%1"_s.arg(AName));
  std::lock_guard<std::mutex> lock(GLoadLock);
  // operator[] inserts an empty slot for a new name. std::map never moves its entries and none are
  // erased, so the returned reference stays valid after GLoadLock is released.
  std::unique_ptr<TConverter>& slot = Loaded()[AName];
  if (!slot) slot = std::make_unique<TConverter>(AName);
  return *slot;
}

}  // namespace

QStringList ChineseConversions() { return {u"s2t"_s, u"t2s"_s, u"s2tw"_s, u"s2hk"_s}; }

QString ConvertChinese(const QString& AName, const QString& AText) {
  if (AText.isEmpty()) return AText;
  return ConverterOf(AName).Convert(AText);
}
