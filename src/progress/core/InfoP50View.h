#pragma once

#include <functional>
#include <memory>

namespace progress {

class TInfoP50Logic;

// What changed in the progress model; a view gets an OR of these.
enum TInfoP50Part : unsigned {
  kInfoP50LNombreItemActual = 1u << 0,
  kInfoP50LItemActual = 1u << 1,
  kInfoP50LMensajeDelProceso = 1u << 2,
  kInfoP50LUltimoError = 1u << 3,
  kInfoP50LNumeroDeErrores = 1u << 4,
  kInfoP50LUltimoTiempo = 1u << 5,
  kInfoP50LTiempoTranscurrido = 1u << 6,
  kInfoP50Labels = (1u << 7) - 1,  // any label text
  kInfoP50Gauge = 1u << 7,         // gauge minimum, maximum or progress
  kInfoP50Color = 1u << 8,         // bar colour
  kInfoP50Buttons = 1u << 9,       // enabled state of the buttons
  kInfoP50Layout = 1u << 10,       // detail panels shown or hidden, heights
  kInfoP50Visible = 1u << 11,      // window shown or closed
  kInfoP50RunStarted = 1u << 12,   // Inicializar
  kInfoP50RunEnded = 1u << 13,     // Finalizar
  kInfoP50LTipo = 1u << 14,        // the accounting type in progress
};

// Something that shows a progress model: the window, the terminal bar. The model calls it
// after each change of its state; the view reads the state back from the model.
class IInfoP50View {
 public:
  virtual ~IInfoP50View() = default;

  // `parts` changed. `repaintNow` asks for the change to be on screen at once (label
  // texts, buttons, layout); a view may hold such repaints back when changes come faster
  // than the eye can follow, as long as it shows the latest state soon after.
  virtual void Changed(unsigned parts, bool repaintNow) = 0;

  // The model lets pending window messages through here (at each item start and in
  // Inicializar). `force` is set in Inicializar; otherwise the view may throttle.
  virtual void ProcessMessages(bool force) = 0;
};

// Makes the view for a model that its caller owns; the model keeps the view and releases
// it before itself. Returning nullptr means "no view" (tests, a silent terminal).
// The generator receives one of these and knows nothing of widgets or terminals.
using InfoP50ViewFactory = std::function<std::unique_ptr<IInfoP50View>(TInfoP50Logic&)>;

}  // namespace progress
