/*
 * Implements the skinned frame. Skin style sheets are read from Qt resources, and a skin element
 * is a dynamic property that is set with a re-polish so that style sheets can select on it.
 * TSkinCaption is the frameless window's title bar and acts on its window through window(): its
 * buttons and menu minimise, maximise, restore and close the window, and dragging the bar moves
 * it. TSkinForm makes its window frameless and applies the named skin, with the dark overlay added
 * while the theme is dark. It applies the skin again when the theme changes and keeps the named
 * area widgets that controls are moved into after each ChangeSkinData.
 */
#include "SkinForm.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include "Errors.h"
#include "Theme.h"

namespace {
// SetSkinElement and SkinElement both use this property name, and style sheets select on the same
// name.
const char* const kSkinElementProperty = "skinElement";

// NoFocus means clicking a caption button leaves keyboard focus where it was. The arrow cursor
// replaces any cursor inherited from the caption.
QToolButton* MakeCaptionButton(QWidget* AParent, const QString& AName, const QString& AText,
                               const QString& ATip) {
  auto* button = new QToolButton(AParent);
  button->setObjectName(AName);
  button->setText(AText);
  button->setToolTip(ATip);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setCursor(Qt::ArrowCursor);
  SetSkinElement(button, QStringLiteral("captionbtn"));
  return button;
}

// A window whose width or height is fixed cannot take the screen's size.
bool HasFixedDimension(const QWidget* AWindow) {
  return AWindow->minimumWidth() == AWindow->maximumWidth() ||
         AWindow->minimumHeight() == AWindow->maximumHeight();
}
}  // namespace

void SetSkinElement(QWidget* AControl, const QString& AElement) {
  AControl->setProperty(kSkinElementProperty, AElement);
  // Style sheets select on the property only after a re-polish.
  AControl->style()->unpolish(AControl);
  AControl->style()->polish(AControl);
}

// An unset property gives an invalid QVariant, whose toString() is empty.
QString SkinElement(const QWidget* AControl) {
  return AControl->property(kSkinElementProperty).toString();
}

// The skins live in a static library, whose resource initialiser the linker would drop.
static void InitSkinResources() {
  // A function-local static is initialised once, even with concurrent first calls, so
  // Q_INIT_RESOURCE runs a single time however often skins are loaded.
  static const bool done = [] {
    Q_INIT_RESOURCE(skins);
    return true;
  }();
  (void)done;
}

// A skin that is missing or cannot be opened gives an empty text. An empty skin file also gives an
// empty text, and SetSkinData treats that as not found.
QString LoadSkinData(const QString& AName) {
  InitSkinResources();
  QFile file(QStringLiteral(":/skins/") + AName);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// ---------------------------------------------------------------------------------------------

TSkinCaption::TSkinCaption(QWidget* AParent) : QWidget(AParent) {
  // The row built below holds a stretch, the FExtra layout and the system buttons, in that order;
  // TFrmMain inserts its logo and search bar in front of them.
  setObjectName(QStringLiteral("caption"));
  setAttribute(Qt::WA_StyledBackground);
  SetSkinElement(this, QStringLiteral("caption"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  FExtra = new QHBoxLayout();
  // The 8-pixel right margin separates the extra controls from the first system button.
  FExtra->setContentsMargins(0, 0, 8, 0);
  FExtra->setSpacing(10);
  row->addLayout(FExtra);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  FSysMenu = MakeCaptionButton(this, QStringLiteral("sysmenubtn"), QStringLiteral("\u2630"),
                               QStringLiteral("菜单"));
  FMinimize = MakeCaptionButton(this, QStringLiteral("minbtn"), QStringLiteral("\u2500"),
                                QStringLiteral("最小化"));
  FMaximize = MakeCaptionButton(this, QStringLiteral("maxbtn"), QStringLiteral("\u25A1"),
                                QStringLiteral("最大化"));
  FRollUp = MakeCaptionButton(this, QStringLiteral("rollupbtn"), QStringLiteral("\u25B4"),
                              QStringLiteral("卷起"));
  FClose = MakeCaptionButton(this, QStringLiteral("closebtn"), QStringLiteral("\u2715"),
                             QStringLiteral("关闭"));
  // Hidden until SetRollUpVisible(true) is called, so windows that never call it show no roll-up
  // button.
  FRollUp->hide();
  for (QToolButton* b : {FSysMenu, FMinimize, FMaximize, FRollUp, FClose}) {
    // Top alignment keeps the buttons at the upper edge when the caption is taller than they are.
    buttons->addWidget(b, 0, Qt::AlignTop);
  }
  row->addLayout(buttons);

  // UpdateButtons finds the actions by objectName, so renaming an action stops its entry from
  // being enabled and disabled.
  FMenu = new QMenu(this);
  FMenu->setObjectName(QStringLiteral("sysmenu"));
  QAction* restore = FMenu->addAction(QStringLiteral("还原"));
  restore->setObjectName(QStringLiteral("actRestore"));
  QAction* minimize = FMenu->addAction(QStringLiteral("最小化"));
  minimize->setObjectName(QStringLiteral("actMinimize"));
  QAction* maximize = FMenu->addAction(QStringLiteral("最大化"));
  maximize->setObjectName(QStringLiteral("actMaximize"));
  FMenu->addSeparator();
  QAction* close = FMenu->addAction(QStringLiteral("关闭"));
  close->setObjectName(QStringLiteral("actClose"));
  close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  // The entries are refreshed each time the menu opens, so they match the window's state at that
  // moment.
  connect(FMenu, &QMenu::aboutToShow, this, &TSkinCaption::UpdateButtons);
  connect(restore, &QAction::triggered, this, [this] { window()->showNormal(); });
  connect(minimize, &QAction::triggered, this, [this] { window()->showMinimized(); });
  connect(maximize, &QAction::triggered, this, &TSkinCaption::ToggleMaximized);
  connect(close, &QAction::triggered, this, [this] { window()->close(); });

  connect(FSysMenu, &QToolButton::clicked, this, [this] {
    // Opens the menu just below the button: its bottom-left corner in global coordinates.
    FMenu->popup(FSysMenu->mapToGlobal(QPoint(0, FSysMenu->height())));
  });
  connect(FMinimize, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
  connect(FMaximize, &QToolButton::clicked, this, &TSkinCaption::ToggleMaximized);
  connect(FRollUp, &QToolButton::clicked, this, &TSkinCaption::RollUpClicked);
  connect(FClose, &QToolButton::clicked, this, [this] { window()->close(); });
}

void TSkinCaption::SetRollUpVisible(bool AOn) { FRollUp->setVisible(AOn); }

bool TSkinCaption::CanMaximize() const { return !HasFixedDimension(window()); }

void TSkinCaption::UpdateButtons() {
  const QWidget* w = window();
  const bool maximized = w->isMaximized();
  // CanMaximize reads the window's current size limits at each call, so changing them later takes
  // effect the next time this runs.
  FMaximize->setEnabled(CanMaximize());
  FMaximize->setToolTip(CanMaximize() ? (maximized ? QStringLiteral("还原") : QStringLiteral("最大化"))
                                      : QStringLiteral("窗口大小固定"));
  for (QAction* a : FMenu->actions()) {
    // Restore is offered only while the window is maximised or minimised; maximise is offered only
    // while the window can grow and is not maximised already.
    if (a->objectName() == QLatin1String("actRestore")) a->setEnabled(maximized || w->isMinimized());
    if (a->objectName() == QLatin1String("actMaximize")) a->setEnabled(CanMaximize() && !maximized);
  }
}

void TSkinCaption::ToggleMaximized() {
  // A window of fixed size refuses the new size, so maximising leaves it as it is.
  if (!CanMaximize()) return;
  QWidget* w = window();
  if (w->isMaximized())
    w->showNormal();
  else
    w->showMaximized();
}

// Buttons other than the left one go to the base handler. For the left button, the window
// manager's own move is tried first; startSystemMove returns false where the platform cannot do
// it, and then the manual drag below takes over.
void TSkinCaption::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) return QWidget::mousePressEvent(AEvent);
  QWidget* w = window();
  // Let the window manager move the window where it can; otherwise follow the mouse.
  if (w->windowHandle() && w->windowHandle()->startSystemMove()) return;
  FDragging = true;
  // The offset is from the frame's top-left to the cursor. With the cursor at (500, 300) and the
  // frame at (400, 280), the offset is (100, 20); a move to (600, 350) then places the frame at
  // (500, 330).
  FDragOffset = AEvent->globalPosition().toPoint() - w->frameGeometry().topLeft();
  AEvent->accept();
}

void TSkinCaption::mouseMoveEvent(QMouseEvent* AEvent) {
  if (!FDragging) return QWidget::mouseMoveEvent(AEvent);
  window()->move(AEvent->globalPosition().toPoint() - FDragOffset);
  AEvent->accept();
}

void TSkinCaption::mouseReleaseEvent(QMouseEvent* AEvent) {
  // Cleared on any button release, so a manual drag never outlives the press that started it.
  FDragging = false;
  QWidget::mouseReleaseEvent(AEvent);
}

void TSkinCaption::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  // Other buttons are ignored, and the base handler is not called.
  if (AEvent->button() == Qt::LeftButton) ToggleMaximized();
}

// ---------------------------------------------------------------------------------------------

TSkinForm::TSkinForm(QWidget* AForm) : QObject(AForm), FForm(AForm) {
  setObjectName(QStringLiteral("spdynmcsknfrm1"));
  // Qt::Window is added with the frameless hint so that the form is a top-level window even if it
  // has a parent.
  FForm->setWindowFlags(FForm->windowFlags() | Qt::FramelessWindowHint | Qt::Window);
  FForm->setAttribute(Qt::WA_StyledBackground);
  connect(&TTheme::Instance(), &TTheme::Changed, this, &TSkinForm::ThemeChanged);
}

void TSkinForm::SetSkinData(const QString& AName) {
  const QString data = LoadSkinData(AName);
  // FSkinName and the style sheet change only after the load succeeds, so a failed call keeps the
  // previous skin in force.
  if (data.isEmpty()) throw EMervoliteError(QStringLiteral("Skin not found: ") + AName);
  FSkinName = AName;
  ApplyStyleSheet(data);
  // Refreshes the maximise button's state and tooltip after the new skin is applied.
  if (FCaption) FCaption->UpdateButtons();
  Q_EMIT ChangeSkinData();
}

void TSkinForm::ApplyStyleSheet(const QString& ASkin) {
  // The dark sheet is appended after the skin, so where both style the same thing with equal
  // specificity, the later dark rule wins.
  FForm->setStyleSheet(TTheme::Instance().IsDark() ? ASkin + u'\n' + LoadSkinData(QString::fromLatin1(kDarkSkin))
                                                   : ASkin);
}

void TSkinForm::ThemeChanged() {
  // Before the first SetSkinData the name is empty and a theme change does nothing. After that the
  // skin is read from resources again.
  if (!FSkinName.isEmpty()) ApplyStyleSheet(LoadSkinData(FSkinName));
}

TSkinCaption* TSkinForm::CreateCaption(QWidget* AParent) {
  // Later calls return the existing caption and ignore AParent.
  if (!FCaption) FCaption = new TSkinCaption(AParent);
  return FCaption;
}

QWidget* TSkinForm::AddArea(const QString& AName, QWidget* AParent) {
  auto* area = new QWidget(AParent);
  area->setObjectName(AName);
  // Marks the widget as a skin area with a skinArea property, next to its objectName.
  area->setProperty("skinArea", true);
  auto* layout = new QHBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A repeated name replaces the earlier entry; the older widget stays in the window but can no
  // longer be found by Area.
  FAreas.insert(AName, area);
  return area;
}

// The QPointer becomes null once its area is destroyed, so Area then returns null and
// LinkControlToArea throws.
QWidget* TSkinForm::Area(const QString& AName) const { return FAreas.value(AName).data(); }

void TSkinForm::LinkControlToArea(QWidget* AControl, const QString& AArea) {
  QWidget* area = Area(AArea);
  if (!area) throw EMervoliteError(QStringLiteral("Unknown skin area: ") + AArea);
  // A control that is already in the area is left as it is and is not shown again.
  if (AControl->parentWidget() == area) return;
  // The control is taken out of its old parent's layout first, so that layout leaves no empty
  // slot. addWidget then reparents it to the area.
  if (QWidget* old = AControl->parentWidget(); old && old->layout()) old->layout()->removeWidget(AControl);
  area->layout()->addWidget(AControl);
  // A widget moved to a new parent stays hidden until it is shown.
  AControl->show();
}
