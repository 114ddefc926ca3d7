#pragma once
// Scope guard for the application's busy (wait) cursor: shows it on construction and
// restores the previous cursor on destruction, also when an exception leaves the scope.
// UI thread only. Without a QGuiApplication it does nothing.

class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  bool FActive = false;
};
