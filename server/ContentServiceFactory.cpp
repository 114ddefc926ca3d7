#include "ContentServiceFactory.h"

// Stands in for the dictionary pages while this build has none: every page it is asked for
// answers 503, so the program composes its pages locally and a cache stores nothing.
namespace {

class TUnavailableContentService : public IServerService {
 public:
  bool Accepts(const TServerRequest& ARequest) const override {
    return ARequest.Path == QLatin1String("/") || ARequest.Path == QLatin1String("/index.php") ||
           ARequest.Path == QLatin1String("/go.php");
  }
  TServerResponse Handle(const TServerRequest&) override {
    TServerResponse r;
    r.Status = 503;
    r.Cacheable = false;
    r.Body = QStringLiteral(
                 "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>墨言通</title></head>"
                 "<body><h1>墨言通</h1><p>本服务器暂无词典内容。</p></body></html>")
                 .toUtf8();
    return r;
  }
};

}  // namespace

std::unique_ptr<IServerService> MakeContentService(const QString&, const QString&) {
  return std::make_unique<TUnavailableContentService>();
}
