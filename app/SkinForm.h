#pragma once
// The skinned window frame. A skin is a Qt style sheet stored compressed in the executable's
// resources under ":/skins/<name>". The frame makes its window frameless and draws its own
// caption bar (logo slot, system menu, minimise, maximise or roll-up, close; drag to move).
// Named skin areas are placeholder widgets (objectName = area name) that controls are linked
// into; skin elements are the `skinElement` property the style sheet selects on.
//
// Ownership: a TSkinForm is a QObject child of its window; the caption bar and the areas are
// widgets owned by the window. UI thread only.

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;

// Sets the skin element of `AControl` (what the style sheet draws it as).
void SetSkinElement(QWidget* AControl, const QString& AElement);
QString SkinElement(const QWidget* AControl);

// The style sheet text of the stored skin `AName`; empty when there is none.
QString LoadSkinData(const QString& AName);

// The caption bar: a slot for the logo on the left, a slot for extra controls, and the system
// menu, minimise, maximise, roll-up and close buttons on the right. Dragging it moves the
// window.
class TSkinCaption : public QWidget {
  Q_OBJECT
 public:
  explicit TSkinCaption(QWidget* AParent);

  // Holds controls placed at the right end of the caption, before the system buttons.
  QHBoxLayout* ExtraLayout() const { return FExtra; }
  QToolButton* SysMenuButton() const { return FSysMenu; }
  QToolButton* MinimizeButton() const { return FMinimize; }
  QToolButton* MaximizeButton() const { return FMaximize; }
  QToolButton* RollUpButton() const { return FRollUp; }
  QToolButton* CloseButton() const { return FClose; }
  QMenu* SystemMenu() const { return FMenu; }

  // Shows the roll-up button beside maximise (small windows). The window decides what a
  // roll-up does (RollUpClicked).
  void SetRollUpVisible(bool AOn);
  // Refreshes the buttons and menu entries for the window's current state.
  void UpdateButtons();

 Q_SIGNALS:
  void RollUpClicked();

 protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

 private:
  void ToggleMaximized();
  bool CanMaximize() const;

  QHBoxLayout* FExtra = nullptr;
  QToolButton* FSysMenu = nullptr;
  QToolButton* FMinimize = nullptr;
  QToolButton* FMaximize = nullptr;
  QToolButton* FRollUp = nullptr;
  QToolButton* FClose = nullptr;
  QMenu* FMenu = nullptr;
  bool FDragging = false;
  QPoint FDragOffset;
};

class TSkinForm : public QObject {
  Q_OBJECT
 public:
  // Makes `AForm` frameless. `AForm` owns this object.
  explicit TSkinForm(QWidget* AForm);

  // Applies the stored skin `AName` to the window and emits ChangeSkinData. Throws
  // EMervoliteError when no such skin is stored.
  void SetSkinData(const QString& AName);
  const QString& SkinName() const { return FSkinName; }
  // The dark colours laid over the skin while the dark look is in force (TTheme); the frame
  // follows the theme on its own.
  static constexpr char kDarkSkin[] = "dark.qss";

  // Creates the window's caption bar (once) as a child of `AParent`.
  TSkinCaption* CreateCaption(QWidget* AParent);
  TSkinCaption* Caption() const { return FCaption; }

  // Creates an empty named area inside `AParent` (not placed in any layout); controls
  // linked to it fill it.
  QWidget* AddArea(const QString& AName, QWidget* AParent);
  QWidget* Area(const QString& AName) const;
  // Moves `AControl` into the area `AArea` (it becomes the area's only content). Throws
  // EMervoliteError for an unknown area.
  void LinkControlToArea(QWidget* AControl, const QString& AArea);

 Q_SIGNALS:
  // The skin data was applied (also the first time); controls are linked to areas here.
  void ChangeSkinData();

 private:
  void ApplyStyleSheet(const QString& ASkin);
  void ThemeChanged();

  QWidget* FForm;
  QString FSkinName;
  TSkinCaption* FCaption = nullptr;
  QHash<QString, QPointer<QWidget>> FAreas;
};
