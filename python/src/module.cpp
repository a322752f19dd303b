// The extension module quarix._quarix: host values, calls, Python models and block-diagram runs.
// The package's Python files (python/quarix) build the named functions on these.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <variant>

#include "host_session.h"
#include "media_reader.h"
#include "media_writer.h"
#include "odestepper/option_fields.h"
#include "python_models.h"
#include "quarix/host_error.h"
#include "quarix/json_values.h"
#include "quarix/sim/model_file.h"
#include "values.h"

namespace py = pybind11;
using quarix::HostError;
using quarix::Value;
using quarix::python::HeldValue;
using quarix::python::HostSession;

namespace {

// Each argument goes through holdArgument, so an array that can be lent is not copied and a Value
// passed in is shared. The returned vector must outlive the raw pointers that pointersOf takes
// from it.
std::vector<std::shared_ptr<HeldValue>> heldArguments(const py::args& args) {
  std::vector<std::shared_ptr<HeldValue>> held;
  for (py::handle arg : args) held.push_back(quarix::python::holdArgument(arg));
  return held;
}

std::vector<const vqArray*> pointersOf(const std::vector<std::shared_ptr<HeldValue>>& held) {
  std::vector<const vqArray*> pointers;
  for (const auto& value : held) pointers.push_back(value->get());
  return pointers;
}

// nargout decides the form: 0 or less gives None and drops the outputs, 1 gives the bare first
// output, and more gives a tuple. The tuple's length follows outputs, not nargout, and nargout 1
// needs at least one output.
py::object resultsOf(std::vector<Value> outputs, int nargout) {
  if (nargout <= 0) return py::none();
  if (nargout == 1) return quarix::python::toPython(std::move(outputs[0]));
  py::tuple results(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    results[i] = quarix::python::toPython(std::move(outputs[i]));
  }
  return results;
}

// held is a named local because the host reads its arguments through raw pointers: it must last
// until the call has returned.
py::object call(const std::string& name, const py::args& args, int nargout) {
  const auto held = heldArguments(args);
  return resultsOf(HostSession::instance().call(name, pointersOf(held), nargout), nargout);
}

// model keeps function alive on this frame for the whole run, as runPythonModel passes on only its
// raw pointer. The 3 matches the number of outputs that runPythonModel asks for.
py::object simulatePythonModel(py::object function, bool allSets, bool auxGiven,
                               const py::args& args) {
  const auto held = heldArguments(args);
  quarix::python::PythonModel model{std::move(function), allSets, auxGiven};
  return resultsOf(quarix::python::runPythonModel(model, pointersOf(held)), 3);
}

// Warnings as (identifier, text) pairs, which the package issues as HostWarning.
// odestepper's option fields with their usual values, the solver left to the caller.
py::dict usualOptions() {
  py::dict options;
  for (const odestepper::OptionField& field : odestepper::kOptionFields) {
    // A field without a usual value is left out of the dict rather than set to None.
    if (const auto value = odestepper::usualValue(field)) {
      std::visit([&](auto usual) { options[field.name] = py::cast(usual); }, *value);
    }
  }
  return options;
}

py::list warningsOf(const std::vector<quarix::sim::Message>& messages) {
  py::list warnings;
  for (const auto& warning : messages) {
    warnings.append(py::make_tuple(warning.identifier, warning.text));
  }
  return warnings;
}

// A block-diagram model's JSON text, whose values are in qx's JSON forms or stand for the given
// host values ({"$quarix": index}). Returns the recordings and the warnings.
py::tuple runModel(const std::string& text, const py::list& values) {
  std::vector<std::shared_ptr<HeldValue>> held;
  for (py::handle value : values) held.push_back(quarix::python::holdArgument(value));
  const auto readValue = [&held](const nlohmann::ordered_json& json, std::string& error) {
    try {
      // Only an object whose single member is "$quarix" is a reference: {"$quarix": 1} stands for
      // the second of the values, while an object with further members is read as an ordinary JSON
      // value.
      if (json.is_object() && json.size() == 1 && json.contains("$quarix")) {
        // A duplicate, so two places in the model may name the same index and each get a value of
        // their own. at() rejects an index past the end.
        return Value(vqDuplicateArray(held.at(json["$quarix"].get<size_t>())->get()));
      }
      return quarix::valueFromJson(json);
    } catch (const HostError& failure) {
      // The failure goes back to readModel as text with an empty Value, instead of being thrown
      // through it.
      error = failure.text();
      return Value();
    }
  };
  quarix::sim::RunResult result;
  quarix::sim::Message error;
  std::optional<quarix::sim::Model> model;
  // Reading and running share one session run. Their results go to variables outside the lambda,
  // so the checks and the conversion to Python come once the run is over.
  HostSession::instance().run([&](quarix::Host&) {
    model = quarix::sim::readModel(text, readValue, error);
    if (model) result = quarix::sim::run(*model);
  });
  // The missing model is tested first: after a failed read, result still holds its defaults and
  // says nothing about the failure, which is in error.
  if (!model) throw HostError(error.identifier, error.text);
  if (!result.ok()) throw HostError(result.error->identifier, result.error->text);
  py::dict recordings;
  for (auto& [name, recording] : result.recordings) {
    recordings[py::str(name)] = quarix::python::toPython(std::move(recording));
  }
  return py::make_tuple(recordings, warningsOf(result.warnings));
}

// Pictures (the last dimension counting the steps) and sound (samples x channels x steps) into a
// media file through the writer block; returns its warnings.
py::list writeMedia(const std::string& file, const std::string& fileType, py::handle frames,
                    bool colour, py::handle audio, double stepTime, long long steps,
                    const std::string& videoCompressor, const std::string& audioCompressor,
                    const std::string& audioDataType, double videoQuality,
                    double compressionFactor) {
  // These own what request.frames and request.audio point to, so they are declared at function
  // level and live until writeMedia has returned.
  std::shared_ptr<HeldValue> heldFrames, heldAudio;
  quarix::python::MediaWriteRequest request{file, fileType};
  if (!frames.is_none())
    request.frames = (heldFrames = quarix::python::holdArgument(frames))->get();
  if (!audio.is_none()) request.audio = (heldAudio = quarix::python::holdArgument(audio))->get();
  request.colour = colour;
  request.stepTime = stepTime;
  request.steps = steps;
  request.videoCompressor = videoCompressor;
  request.audioCompressor = audioCompressor;
  request.audioDataType = audioDataType;
  request.videoQuality = videoQuality;
  request.compressionFactor = compressionFactor;
  return warningsOf(quarix::python::writeMedia(request));
}

}  // namespace

// quarix._error is imported while this module is still initialising, so it must load without
// needing anything from _quarix.
PYBIND11_MODULE(_quarix, m) {
  m.doc() = "The Quarix host: values, calls, Python models and block-diagram runs";
  // Kept for the process's life: a static Python object must not be released after the
  // interpreter has gone.
  static const py::handle errorClass =
      py::object(py::module_::import("quarix._error").attr("Error")).release();
  // Handles HostError only; another exception leaves the translator again, and pybind11 then tries
  // its other translators.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const HostError& error) {
      // A tuple given as the value becomes the constructor's arguments, so Python raises
      // Error(identifier, text).
      PyErr_SetObject(errorClass.ptr(), py::make_tuple(error.identifier(), error.text()).ptr());
    }
  });

  py::class_<HeldValue, std::shared_ptr<HeldValue>>(m, "Value", R"(A host value held by Python.

Value(obj) converts obj once (lending a Fortran-ordered array without a copy), so that it can be
passed to many calls; calls return Java objects and class objects as Values. to_python() gives the
Python form, whose arrays view the value's data.)")
      .def(py::init(&quarix::python::holdArgument), py::arg("obj"))
      .def_property_readonly("class_name", &HeldValue::className)
      .def_property_readonly("shape", &HeldValue::shape)
      .def_property_readonly("is_lent", &HeldValue::isLent)
      .def("to_python",
           [](py::object self) {
             // self is passed as owner, so arrays that view the data keep this Value alive even
             // after the caller drops it.
             return quarix::python::toPython(self.cast<const HeldValue&>().get(), self);
           })
      .def("__repr__", [](const HeldValue& value) {
        std::string shape;
        for (size_t size : value.shape())
          shape += (shape.empty() ? "" : "x") + std::to_string(size);
        return "<quarix.Value " + value.className() + " " + shape + ">";
      });

  // nargout comes after py::args in the signature of call, so Python can give it by keyword only;
  // a further positional value counts as an argument of the host function.
  m.def("call", &call, py::arg("name"), py::arg("nargout") = 1,
        "Calls a host function or module: call(name, *args, nargout=1)");
  m.def("_simulate_python_model", &simulatePythonModel);
  m.def("_usual_options", &usualOptions);
  m.def("_run_model", &runModel);
  m.def("_shutdown", &HostSession::shutdown);

  m.def("_write_media", &writeMedia);

  using quarix::python::MediaReader;
  py::class_<MediaReader>(m, "_MediaReader")
      .def(py::init([](const std::string& file, const std::string& colour,
                       const std::string& videoType, const std::string& audioType, bool video,
                       bool audio, int samplesPerAudioFrame, bool rowMajor) {
        // The braces fill ReaderOptions by position, so this order must follow its fields.
        return std::make_unique<MediaReader>(
            file, quarix::python::ReaderOptions{colour, videoType, audioType, video, audio,
                                                samplesPerAudioFrame, rowMajor});
      }))
      .def("next",
           [](MediaReader& reader) -> py::object {
             auto frame = reader.next();
             if (!frame) return py::none();
             return py::make_tuple(frame->video, frame->audio);
           })
      .def("close", &MediaReader::close)
      .def_property_readonly("sample_time", &MediaReader::sampleTime)
      .def_property_readonly("info", &MediaReader::info);
}
