/*
 * Carries a handed-over lookup into the window in use. FittingSearchType picks the search type
 * from the text's length and the idiom table, and LookupInWindowInUse puts that type and the text
 * in the chosen window's search bar and presses its search. A one-shot loadFinished connection
 * logs the first page that loads successfully in the browser for that type.
 */
#include "LookupWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "InstanceControl.h"
#include "UFrmMain.h"
#include "UFrmMini.h"
#include "UMervoliteData.h"
#include "WebBrowser.h"

int FittingSearchType(const QString& AText, TSqlConnection& ACon) {
  // size() counts UTF-16 code units, so a single unit goes to the character dictionary without
  // reading the database.
  if (AText.size() == 1) return 0;
  TChengyuDAL idioms(ACon);
  return idioms.TitleIndex(AText)->Count() > 0 ? 2 : 1;
}

void LookupInWindowInUse(const QString& AText) {
  if (!FrmMain || AText.isEmpty()) return;
  const int type = FittingSearchType(AText, FrmMain->Con3());
  // The mini window is chosen only while the main window is hidden and the mini window is visible;
  // in every other case the main window is used, and its browser depends on the type.
  const bool useMini = !FrmMain->isVisible() && FrmMini && FrmMini->isVisible();
  TWebBrowser* shown = nullptr;
  QWidget* window = nullptr;
  if (useMini) {
    window = FrmMini;
    shown = FrmMini->wb1;
  } else {
    window = FrmMain;
    shown = type == 0 ? FrmMain->wbzi : type == 1 ? FrmMain->wbCi : FrmMain->wbChengyu;
  }
  TInstanceServer::ActivateWindow(window->windowTitle());
  // The first page that loads completely there is the lookup's: a page it replaced ends
  // without success.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(shown, &QWebEngineView::loadFinished, shown, [shown, connection](bool AOk) {
    if (!AOk) return;
    // The shared_ptr lets the lambda hold its own connection, so it can cut itself off after the
    // first successful load; failed loads leave it connected and waiting.
    QObject::disconnect(*connection);
    qCInfo(lcStartup) << "lookup shown in" << shown->objectName() << shown->url().toString() << "title"
                      << shown->title();
  });
  qCInfo(lcStartup) << "lookup" << AText << "type" << type << "in" << window->objectName();
  if (useMini) {
    FrmMini->cbbSearchType->setCurrentIndex(type);
    FrmMini->edtSearch->setText(AText);
    FrmMini->btnSearchClick();
  } else {
    FrmMain->cbbSearchType->setCurrentIndex(type);
    FrmMain->edtsearch->setText(AText);
    FrmMain->btnSearchClick();
  }
}
