#pragma once

#include "boundary/ZNmDelvoApi.h"

#include <QString>

#include <cstdint>

// The plug-in as the launcher holds it: the library opened by path and the exports the
// launcher calls. Opening fails with a message that names the file and, for a missing
// export, the export.
class PluginModule {
 public:
  PluginModule() = default;
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  bool Open(const QString& path, QString& error);
  bool IsOpen() const { return handle_ != nullptr; }
  const QString& Path() const { return path_; }

  boundary::api::ZOpLoadDllWFn ZOpLoadDllW = nullptr;
  boundary::api::ZOpUnLoadDllFn ZOpUnLoadDll = nullptr;

 private:
  void* handle_ = nullptr;
  QString path_;
};
