/*
 * Builds the shared base of the page tests: fixture rows for the dictionary tables, the TPagesTest
 * fixture and helpers for test bodies. The fixture creates a temporary application directory
 * holding the fixture database, opens a connection on it and sizes a browser. EvalJs and Pump spin
 * nested event loops, so a test can wait for a page's script result or for a fixed time inside its
 * own body. InOrder and Captions read page text and the history list. CopyDataFolder puts a Data
 * folder into the application directory, which views that need the stylesheet or pictures require
 * first.
 */
#include "PagesTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include "SystemCtrl.h"

// A raw string, so the backslashes in row 3's pic_url reach SQLite as written. SQLite does not
// treat backslash as an escape in string literals, and '' writes one quote inside a literal.
QString FixtureSql() {
  return QStringLiteral(R"SQL(
INSERT INTO ziInfo (id, title, pinyin, bihua, bushou, isimg, pic_url) VALUES
  (1, '好', 'hao', '6', '女', '0', ''),
  (2, '长', 'zhang', '4', '长', '0', ''),
  (3, '', 'hao', '9', '', '1', 'images\zi\e001.png'),
  (4, '号', 'hao', '5', '口', '0', '');
INSERT INTO ziInfo_Data (id, jiben, xiangxi) VALUES
  (1, '<p><a href="javascript:void(0);" onclick="window.external.DoViewZiInclude(''1'',''好'',''hao'')" title=''好'' class="bwladd">加入生词本</a></p><p><b>拼音</b>：hǎo　hào</p><p><img src="/images/zi/hao.png"> 女子</p>',
      '<h3>“好”的词语</h3><dl><dt><a title="好人" href="javascript:void(0);" onclick="window.external.DoViewCiXiangxi(''好人'')">好人</a> hǎo rén</dt><dd>品行好的人。</dd></dl>'),
  (2, '<p><b>拼音</b>：cháng　zhǎng</p>', ''),
  (3, '<p>图片字</p>', ''),
  (4, '<p><b>拼音</b>：hào</p>', '');
INSERT INTO ol_pinyins (id, pinyin, parentid) VALUES
  (100, 'h', 0), (101, 'ha', 100), (102, 'hao', 100), (103, 'hai', 100),
  (200, 'z', 0), (201, 'zhang', 200),
  (300, 'x', 0);
INSERT INTO ciInfo (id, title, pinyin) VALUES
  (1, '好人', 'hao'), (2, '好事', 'hao'), (3, '美好', 'mei'), (4, '好人好事', 'hao'),
  (5, '长城', 'zhang');
INSERT INTO ciInfo_Data (id, jiben, xiangxi) VALUES
  (1, '<p>hǎo rén</p><p>品行好的人。</p>', '<div class="box_content"><h2><b>好人</b> hǎo rén</h2><ol><li>品行好的人。</li><li>身体健康的人。</li></ol></div>'),
  (2, '<p>hǎo shì</p>', '<div class="box_content"><h2><b>好事</b> hǎo shì</h2><p>好的事情。</p></div>'),
  (3, '<p>měi hǎo</p>', '<div class="box_content"><h2><b>美好</b> měi hǎo</h2><p>好；令人满意的。</p></div>'),
  (4, '<p>hǎo rén hǎo shì</p>', ''),
  (5, '', '');
INSERT INTO chengyuInfo (id, title, pinyin, firstchar) VALUES
  (1, '好高骛远', 'hao', 'h'), (2, '一丝不苟', 'yi', 'y'), (3, '空空如也', 'kong', 'k');
INSERT INTO chengyuInfo_Data (id, jieshi, xiangguan) VALUES
  (1, '<div class="box_content"><h2><b>好高骛远</b> hào gāo wù yuǎn</h2><p>比喻不切实际地追求过高过远的目标。</p></div>', ''),
  (2, '<div class="box_content"><h2><b>一丝不苟</b> yī sī bù gǒu</h2><p>形容办事认真，连最细微的地方也不马虎。</p></div>', ''),
  (3, '', '');
)SQL");
}

QString DataUrlOf(const QString& ARelative) {
  return QUrl::fromLocalFile(GetAppDir() + QStringLiteral("Data/") + ARelative)
      .toString(QUrl::FullyEncoded);
}

// runJavaScript answers through a callback, so a local loop waits for either that callback or the
// timeout, whichever comes first. The loop is the timer's context, so a pending timeout is dropped
// once the loop is destroyed. The done flag tells a real answer from a timeout; on timeout the
// result is an invalid QVariant, even if the script's value would have been one.
QVariant EvalJs(QWebEngineView& AView, const QString& AScript, int ATimeoutMs) {
  QVariant result;
  bool done = false;
  QEventLoop loop;
  AView.page()->runJavaScript(AScript, [&](const QVariant& AValue) {
    result = AValue;
    done = true;
    loop.quit();
  });
  QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  return done ? result : QVariant();
}

void Pump(int AMs) {
  QEventLoop loop;
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
}

::testing::AssertionResult InOrder(const QString& APage, const QStringList& APieces) {
  // Each search starts at the end of the previous match, so pieces cannot overlap. For "abcabc"
  // with {"bc", "ab"}, "bc" is found at 1, the search resumes at 3 and "ab" is found there. On
  // failure the message shows up to 300 characters after the last match.
  qsizetype from = 0;
  for (int i = 0; i < APieces.size(); ++i) {
    const qsizetype at = APage.indexOf(APieces[i], from);
    if (at < 0)
      return ::testing::AssertionFailure()
             << "piece " << i << " not found in order: " << APieces[i].toStdString()
             << "\n--- after: " << APage.mid(from, 300).toStdString();
    from = at + APieces[i].size();
  }
  return ::testing::AssertionSuccess();
}

QStringList Captions(const QListWidget& AList) {
  QStringList out;
  for (int i = 0; i < AList.count(); ++i) out << AList.item(i)->text();
  return out;
}

// Members are built in their declared order: the directory and database first, then the connection
// on FDbPath. A reordering in the class would open the connection before the file exists. The
// browser gets the same 600×420 size as the screenshot window.
TPagesTest::TPagesTest()
    : FDbPath(FAppDir.CreateDatabase(FixtureSql())),
      FCon(FDbPath),
      FPinyinDAL(std::make_unique<TPinyinDAL>()) {
  FBrowser.resize(600, 420);
}

// Runs on the database file by path, not through FCon.
void TPagesTest::Sql(const QString& ASql) const { ExecSqlFile(FDbPath, ASql); }

// Opens its own connection. The table name is spliced in unquoted, so it must be a plain table
// name that has iid and title columns.
QStringList TPagesTest::StoredTitles(const QString& ATable) const {
  TSqlConnection con(FDbPath);
  TSqlQuery q(con);
  q.Open(QStringLiteral("SELECT title FROM %1 ORDER BY iid").arg(ATable));
  QStringList out;
  for (; !q.Eof(); q.Next()) out << q.FieldByName(QStringLiteral("title")).AsString();
  return out;
}

// Walks files only, through every subdirectory, and creates each target folder first. QFile::copy
// leaves an existing target untouched and its result is ignored. AAppDir must end in a separator.
void CopyDataFolder(const QString& ASource, const QString& AAppDir) {
  QDirIterator it(ASource, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = AAppDir + QStringLiteral("Data/") + QDir(ASource).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
}
