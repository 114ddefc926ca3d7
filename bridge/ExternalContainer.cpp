#include "ExternalContainer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebEnginePage>

#include "ContentUrl.h"
#include "Errors.h"
#include "HostSiteScript.h"
#include "Mervolite_TLB.h"
#include "ViewData_TLB_impl.h"
#include "WebBrowser.h"

namespace {

// The channel's own client script, as Qt ships it.
QString ChannelTransportSource() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly))
    throw EMervoliteError(QStringLiteral("The web channel script is missing: ") + file.errorString());
  return QString::fromUtf8(file.readAll());
}

// window.external for the page. The channel script is wrapped in the same function, so the page
// sees no QWebChannel of ours. The channel connects on the first call; calls made before it is
// ready wait for it. Names are looked up in lower case; anything that is not one of the 20
// methods reads as the plain object's own property (toString and the like) or undefined.
constexpr char kExternalScript[] = R"JS(
  var methods = %METHODS%;
  var objectName = %OBJECT%;
  var bridge = null;
  var waiting = [];
  var connecting = false;
  // Calls in flight, by identifier; the token keeps this document's identifiers apart from
  // those of any other document on the same channel.
  var pending = {};
  var token = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var nextCall = 0;

  function connect() {
    if (connecting) return;
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      waiting.splice(0).forEach(function (call) { call.fail('window.external is not available'); });
      return;
    }
    connecting = true;
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects[objectName];
      bridge.Finished.connect(function (callId, ok, message) {
        var call = pending[callId];
        if (!call) return;
        delete pending[callId];
        if (ok) {
          call.resolve();
        } else {
          console.warn('window.external: ' + message);
          call.reject(new Error(message || 'window.external call failed'));
        }
      });
      waiting.splice(0).forEach(function (call) { call.send(); });
    });
  }

  function invoke(dispId, args) {
    return new Promise(function (resolve, reject) {
      var call = {
        send: function () {
          var callId = token + ':' + (++nextCall);
          pending[callId] = { resolve: resolve, reject: reject };
          bridge.Invoke(dispId, args, callId);
        },
        fail: function (message) { reject(new Error(message)); }
      };
      if (bridge) call.send();
      else { waiting.push(call); connect(); }
    });
  }

  // Only the table's own names: constructor, toString and the other names every object
  // inherits are no methods of the bridge.
  function methodOf(name) {
    var key = name.toLowerCase();
    return Object.prototype.hasOwnProperty.call(methods, key) ? methods[key] : undefined;
  }

  var target = {};
  var external = new Proxy(target, {
    get: function (obj, name) {
      if (typeof name === 'string') {
        var method = methodOf(name);
        if (method !== undefined) {
          return function () {
            var args = Array.prototype.map.call(arguments, function (value) {
              return value === undefined || value === null ? '' : String(value);
            });
            return invoke(method, args);
          };
        }
      }
      return Reflect.get(obj, name);
    },
    has: function (obj, name) {
      return (typeof name === 'string' && methodOf(name) !== undefined) || Reflect.has(obj, name);
    }
  });
  Object.defineProperty(window, 'external', {
    value: external, writable: false, enumerable: true, configurable: false
  });
)JS";

}  // namespace

TExternalContainer::TExternalContainer(QWebEngineView* AHostedBrowser)
    : TNulWBContainer(AHostedBrowser),
      fExternalObj(std::make_unique<TMyExternal>()),
      FChannel(std::make_unique<QWebChannel>()) {
  FChannel->registerObject(ChannelObjectName(), fExternalObj.get());
  // Any document of the page may reach the channel's transport, so every call is checked
  // against the address the page shows at that moment.
  fExternalObj->SetCallerCheck([this] {
    const QWebEngineView* browser = HostedBrowser();
    return browser && browser->page() && IsTrustedPageUrl(browser->page()->url());
  });
  // The base constructor attached a neutral site; now that the bridge object exists, the site
  // offers it. Nothing runs in between, so no page sees the neutral answer.
  AttachToBrowser(this);
}

TExternalContainer::~TExternalContainer() {
  // The page must let go of the channel before the channel and the bridge object go.
  AttachToBrowser(nullptr);
  FChannel->deregisterObject(fExternalObj.get());
}

QString TExternalContainer::ChannelObjectName() { return QStringLiteral("mervoliteViewData"); }

QString TExternalContainer::ExternalScriptSource() {
  static const QString source = BuildExternalScriptSource();
  return source;
}

QString TExternalContainer::BuildExternalScriptSource() {
  QJsonObject methods;
  for (const Mervolite_TLB::TViewDataMethod& method : Mervolite_TLB::IViewData2Methods())
    methods.insert(QString::fromUtf16(method.Name).toLower(), method.DispId);
  QString body = QString::fromUtf8(kExternalScript);
  body.replace(QStringLiteral("%METHODS%"),
               QString::fromUtf8(QJsonDocument(methods).toJson(QJsonDocument::Compact)));
  body.replace(QStringLiteral("%OBJECT%"), QStringLiteral("'%1'").arg(ChannelObjectName()));
  return QStringLiteral("(function () {\n'use strict';\n") + ChannelTransportSource() + body +
         QStringLiteral("\n})();\n");
}

void TExternalContainer::InstallExternal(QWebEnginePage& APage) {
  // A browser that offers the bridge shows only the program's own pages, and only they speak.
  if (auto* page = dynamic_cast<TWebPage*>(&APage)) {
    page->SetNavigationFilter(&IsTrustedPageUrl);
    page->SetSoundFilter(&IsTrustedPageUrl);
  }
  APage.setWebChannel(FChannel.get());
  InsertHostSiteScript(APage.scripts(), ExternalScriptSource());
}
