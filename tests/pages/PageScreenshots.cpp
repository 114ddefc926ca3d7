// Shows composed pages at the main window's browser size and saves a picture of each, for a
// look by eye. Usage (needs a display): xvfb-run -a pages_screenshots <output folder> [--root]
// With --root, each shot is also taken of the whole screen with ImageMagick's import.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "PagesTestSupport.h"
#include "SystemCtrl.h"
#include "UChengyuFrame.h"
#include "UCiFrame.h"
#include "UZiFrame.h"

namespace {

// SQL run after the fixture script. It replaces the basic explanation of character 1 with a fuller
// one whose links call window.external. It also adds fifteen words, ids 10 to 24, each with a bare
// data row, so the search and pinyin pages have more entries to lay out.
const char kMoreRows[] = R"SQL(
UPDATE ziInfo_Data SET jiben =
 '<p><a href="javascript:void(0);" onclick="window.external.DoViewZiInclude(''1'',''好'',''hao'')" title=''好'' class="bwladd">加入生词本</a></p>'
 || '<p><b>拼音</b>：<a title="hao" href="javascript:void(0);" onclick="window.external.DoViewZiPinyins(''hao'')">hǎo</a>　<a title="hao" href="javascript:void(0);" onclick="window.external.DoViewZiPinyins(''hao'')">hào</a></p>'
 || '<p><b>部首</b>：女　<b>部外笔画</b>：3　<b>总笔画</b>：6</p>'
 || '<p><b>结构</b>：左右结构　<b>造字法</b>：会意</p>'
 || '<p><b>繁体</b>：<a title="好" href="javascript:void(0);" onclick="window.external.DoViewZiTitle(''好'')">好</a></p>'
 || '<p><b>统一码</b>：U+597D　《通用规范汉字表》字</p>'
 || '<p><b>英文</b>：good, excellent, fine; well</p>'
 || '<p><a title="好的详细解释" href="javascript:void(0);" onclick="window.external.DoViewZiXiangxi(''好'')">查看“好”的词语和成语</a></p>'
 WHERE id = 1;
INSERT INTO ciInfo (id, title, pinyin) VALUES
 (10, '友好', 'you'), (11, '好处', 'hao'), (12, '好看', 'hao'), (13, '爱好', 'ai'), (14, '良好', 'liang'),
 (15, '好像', 'hao'), (16, '正好', 'zheng'), (17, '只好', 'zhi'), (18, '好奇心', 'hao'), (19, '好容易', 'hao'),
 (20, '好整以暇', 'hao'), (21, '讨好', 'tao'), (22, '好好先生', 'hao'), (23, '要好', 'yao'), (24, '好说歹说', 'hao');
INSERT INTO ciInfo_Data (id) VALUES (10),(11),(12),(13),(14),(15),(16),(17),(18),(19),(20),(21),(22),(23),(24);
)SQL";

// Copies the Data folder from the build-time MERVOLITE_DATA_DIR into the application directory. It
// then draws a 50×50 picture of three dark strokes on a transparent background and saves it as
// Data/images/zi/e001.png, the file the fixture's picture character (id 3) names. AAppDir is
// joined with no separator, so it must end in a slash.
void InstallData(const QString& AAppDir) {
  const QString source = QStringLiteral(MERVOLITE_DATA_DIR);
  CopyDataFolder(source, AAppDir);
  // A picture for the fixture's picture character.
  QDir().mkpath(AAppDir + QStringLiteral("Data/images/zi"));
  QImage picture(50, 50, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x1b, 0x2a, 0x3a), 5));
  painter.drawLine(10, 12, 40, 12);
  painter.drawLine(25, 12, 25, 42);
  painter.drawLine(12, 42, 38, 42);
  // The painter is ended before the save, so the saved image holds every stroke.
  painter.end();
  picture.save(AAppDir + QStringLiteral("Data/images/zi/e001.png"));
}

// Runs a nested event loop for AMs milliseconds, so the browser can load and lay out a page before
// it is grabbed; the loop quits on its own timer.
void Settle(int AMs) {
  QEventLoop loop;
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  TWebBrowser::InitializeBeforeApplication();
  QApplication app(argc, argv);
  // The output folder is the first argument or the current directory; mkpath also creates any
  // missing parent folders.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);

  // The database is built from the fixture rows plus kMoreRows, and the connection opens the file
  // CreateDatabase made in the temporary directory.
  TTestAppDir appDir;
  appDir.CreateDatabase(FixtureSql() + QString::fromUtf8(kMoreRows));
  InstallData(appDir.Path());
  TSqlConnection con(appDir.File(QStringLiteral("Mervolite.db")));
  TPinyinDAL pinyin;

  // A bare widget with a zero-margin layout, so the browser fills it. It is 600×420, the same size
  // TPagesTest gives its browser, and placed at 0,0 so a whole-screen shot shows it in the top
  // left corner.
  QWidget window;
  window.setWindowTitle(QStringLiteral("墨言通"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The frames need a history list; it is never shown, so only the browser appears in the
  // pictures.
  QListWidget list;
  auto* browser = new TWebBrowser(&window);
  layout->addWidget(browser);
  window.resize(600, 420);
  window.move(0, 0);
  window.show();

  // All three frames share the list, the browser and the connection, and each view call replaces
  // the browser's page. The pinyin queries are needed by the ViewPinyin calls.
  TZiFrame zi(nullptr, &list, browser, con);
  TCiFrame ci(nullptr, &list, browser, con);
  TChengyuFrame cy(nullptr, &list, browser, con);
  zi.SetPinyinDAL(&pinyin);
  ci.SetPinyinDAL(&pinyin);
  cy.SetPinyinDAL(&pinyin);

  // Each pair is a file name and the view that fills the browser. "<龘>" is not in the fixture, so
  // zi-none shows the page for no result. "hai" is a syllable with no idiom under it in the
  // fixture.
  const std::pair<const char*, std::function<void()>> shots[] = {
      {"zi-jiben", [&] { zi.ViewJibenChar(QStringLiteral("好")); }},
      {"zi-xiangxi", [&] { zi.ViewXiangxiChar(QStringLiteral("好")); }},
      {"zi-pinyin", [&] { zi.ViewPinyin(QStringLiteral("hao")); }},
      {"zi-none", [&] { zi.ViewJibenChar(QStringLiteral("<龘>")); }},
      {"ci-search", [&] { ci.ViewSearchTitle(QStringLiteral("好")); }},
      {"ci-xiangxi", [&] { ci.ViewXiangxi(QStringLiteral("好人")); }},
      {"ci-pinyin", [&] { ci.ViewPinyin(QStringLiteral("hao")); }},
      {"chengyu-jieshi", [&] { cy.ViewJieshi(QStringLiteral("好高骛远")); }},
      {"chengyu-pinyin", [&] { cy.ViewPinyin(QStringLiteral("hai")); }},
  };
  // Each shot shows its view, waits 400 ms and grabs the browser widget alone. A failed save stops
  // the run with exit code 1; each saved path is printed on stdout.
  for (const auto& [name, view] : shots) {
    view();
    Settle(400);
    const QString file = out + QStringLiteral("/%1.png").arg(QString::fromLatin1(name));
    if (!browser->grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
    // --root is only looked for as the second argument. import's exit code is ignored, so a
    // missing import leaves no root picture and no error.
    if (argc > 2 && QString::fromLatin1(argv[2]) == QStringLiteral("--root")) {
      const QString rootFile = out + QStringLiteral("/%1-root.png").arg(QString::fromLatin1(name));
      QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), rootFile});
    }
  }
  return 0;
}
