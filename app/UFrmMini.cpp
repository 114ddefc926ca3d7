#include "UFrmMini.h"

#include <QVBoxLayout>

#include "AppViewDataHost.h"
#include "Errors.h"
#include "SystemCtrl.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UFrmMain.h"
#include "UZiFrame.h"
#include "WebBrowser.h"

TFrmMini* FrmMini = nullptr;

TFrmMini::TFrmMini(QWidget* AParent, TFrmMain* AMain) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmMini"));
  setWindowTitle(QString::fromUtf16(Mervolite::kAppTitle));
  resize(454, 305);

  spsknpnl1 = new QWidget(this);
  spsknpnl1->setObjectName(QStringLiteral("spsknpnl1"));
  wb1 = new TWebBrowser(spsknpnl1);
  wb1->setObjectName(QStringLiteral("wb1"));
  auto* panel = new QVBoxLayout(spsknpnl1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(wb1);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addWidget(spsknpnl1);

  TFrmMain* main = AMain ? AMain : FrmMain;
  if (!main) throw EMervoliteError(QStringLiteral("The mini window needs the main window."));
  FormCreate(*main);
}

TFrmMini::~TFrmMini() {
  FZi.reset();
  FCi.reset();
  FChengyu.reset();
}

void TFrmMini::FormCreate(TFrmMain& AMain) {
  // Each controller attaches its host site to wb1 in turn; the idiom controller's stays.
  FZi = std::make_unique<TZiFrame>(nullptr, AMain.lvZiHistory, wb1, AMain.Con1());
  FZi->SetPinyinDAL(AMain.Pinyin());
  FCi = std::make_unique<TCiFrame>(nullptr, AMain.lvCiHistory, wb1, AMain.Con2());
  FCi->SetPinyinDAL(AMain.Pinyin());
  FChengyu = std::make_unique<TChengyuFrame>(nullptr, AMain.lvChengyuHistory, wb1, AMain.Con3());
  FChengyu->SetPinyinDAL(AMain.Pinyin());
  // With both windows in place, page scripts can reach them.
  InstallAppViewDataHost();
}
