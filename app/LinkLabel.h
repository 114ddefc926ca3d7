#pragma once
// Small clickable controls of the skinned windows. UI thread only; owned by their parent.

#include <QLabel>

// A label that acts as a link: hand cursor, `clicked` on a left-button release over it. Its
// look (colour, hover highlight) comes from the skin.
class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  TLinkLabel(const QString& AText, QWidget* AParent);

 Q_SIGNALS:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  bool FPressed = false;
};

// The program's logo, drawn in code: a seal with 墨 beside the program's name. A link image:
// hand cursor, `clicked` like TLinkLabel.
class TLinkImage : public TLinkLabel {
  Q_OBJECT
 public:
  explicit TLinkImage(QWidget* AParent);

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
};
