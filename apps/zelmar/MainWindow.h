#pragma once

#include <QMainWindow>

#include <cstdint>

class PluginModule;

// The suite's frame: the plug-in's window embedded in the middle. Closing the frame
// unloads the plug-in first, while its window still exists.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(PluginModule& plugin, QWidget* parent = nullptr);

  // Finds the window behind the handle and embeds it; false when the handle is unknown.
  bool Embed(std::uint32_t handle);
  void Unload();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  PluginModule& plugin_;
  QWidget* frame_ = nullptr;
  bool loaded_ = false;
};
