/*
 * Turns one parameter list into four texts: YAML metadata for MLT, an XML effect for Kdenlive and
 * two QML files for Shotcut. Each function walks the list, appends text per entry and returns the
 * string; none writes a file or keeps state, so they can be called in any order. The quality entry
 * is treated apart throughout, as a switch without keyframes. The texts have to agree with each
 * other on the service name, the property names and, for the two QML files, on which properties
 * can be keyframed.
 */
#include "snow_descriptions.h"

#include <cmath>

#include "brivane_adapters/description_text.h"

namespace brivane_mlt {

using brivane_adapters::QuotedText;
using brivane_adapters::ShownNumber;
using brivane_adapters::XmlText;

namespace {

constexpr const char kTitle[] = "Brivane snow";
// KdenliveEffect puts this and the title into element text without XmlText, so neither may contain
// '<' or '&'; the apostrophe is legal there.
constexpr const char kDescription[] =
    "Falling snow with depth and motion blur, drawn by the Brivane plug-in at the profile's frame rate";

// ShotcutMeta and ShotcutUi both ask here, so the timeline entry and the panel offer keyframes for
// the same properties.
bool Keyframable(const SnowParam& param) { return param.kind != ParamKind::kQuality; }

// Empty means no suffix, and callers then leave out the whole attribute or QML line. The XML
// header names no encoding, which means UTF-8, so the degree sign has to be stored as UTF-8 in
// this source.
std::string Suffix(const SnowParam& param) { return param.kind == ParamKind::kShutterAngle ? "°" : ""; }

// The smallest step the shown decimals allow.
double Step(const SnowParam& param) { return std::pow(10.0, -param.decimals); }

}  // namespace

// YAML nests by indentation: a parameter opens with a dash two spaces in and its keys line up at
// four, so the leading spaces are part of the format. Free text is quoted because a colon or '#'
// could change how it parses; identifiers can go in bare, as PropertyName leaves just lower case
// letters, digits and underscores.
std::string MltMetadata(const std::vector<SnowParam>& params, const std::string& version) {
  std::string y;
  y += "schema_version: 7.0\n";
  y += "type: filter\n";
  y += "identifier: brivane\n";
  y += "title: " + QuotedText(kTitle, '"') + "\n";
  // Quoted so that it stays text: a bare 1.10 would be read as the number 1.1.
  y += "version: " + QuotedText(version, '"') + "\n";
  y += "copyright: \"the Brivane developers\"\n";
  y += "creator: \"the Brivane developers\"\n";
  y += "language: en\n";
  y += "tags:\n  - Video\n";
  y += "description: " + QuotedText(kDescription, '"') + "\n";
  y += "notes: " +
       QuotedText("The time is the filter's position at the profile's frame rate; keyframed values are read at every "
              "earlier position too, so animated Speed and Frequency add up exactly. The filter never slices a "
              "frame (threads is not read).",
              '"') +
       "\n";
  y += "parameters:\n";
  for (const SnowParam& param : params) {
    y += "  - identifier: " + param.property + "\n";
    y += "    title: " + QuotedText(param.title, '"') + "\n";
    y += "    description: " + QuotedText(param.description, '"') + "\n";
    // The switch leaves the loop body early, so it gets no range, decimals or animation key.
    if (param.kind == ParamKind::kQuality) {
      y += "    type: boolean\n";
      y += "    default: " + ShownNumber(param.defaultValue) + "\n";
      y += "    mutable: yes\n";
      y += "    widget: checkbox\n";
      continue;
    }
    y += "    type: float\n";
    y += "    minimum: " + ShownNumber(param.minimum) + "\n";
    y += "    maximum: " + ShownNumber(param.maximum) + "\n";
    y += "    default: " + ShownNumber(param.defaultValue) + "\n";
    y += "    decimals: " + std::to_string(param.decimals) + "\n";
    if (param.kind == ParamKind::kShutterAngle) y += "    unit: degrees\n";
    y += "    mutable: yes\n";
    y += "    animation: yes\n";
    y += "    widget: spinner\n";
  }
  return y;
}

std::string KdenliveEffect(const std::vector<SnowParam>& params) {
  std::string x;
  x += "<?xml version=\"1.0\"?>\n";
  x += "<!DOCTYPE kpartgui>\n";
  // The tag names the MLT service and has to equal the identifier in MltMetadata; the id is
  // Kdenlive's own key for the effect.
  x += "<effect tag=\"brivane\" id=\"brivane\">\n";
  x += std::string("  <name>") + kTitle + "</name>\n";
  x += std::string("  <description>") + kDescription + "</description>\n";
  x += "  <author>the Brivane developers</author>\n";
  for (const SnowParam& param : params) {
    // Both branches leave the parameter element open; the name, comment and closing tag after them
    // are shared.
    if (param.kind == ParamKind::kQuality) {
      x += "  <parameter type=\"bool\" name=\"" + param.property + "\" default=\"" + ShownNumber(param.defaultValue) +
           "\">\n";
    } else {
      const std::string suffix = Suffix(param);
      x += "  <parameter type=\"animated\" name=\"" + param.property + "\" default=\"" +
           ShownNumber(param.defaultValue) + "\" min=\"" + ShownNumber(param.minimum) + "\" max=\"" +
           ShownNumber(param.maximum) + "\" decimals=\"" + std::to_string(param.decimals) + "\"" +
           (suffix.empty() ? "" : " suffix=\"" + suffix + "\"") + ">\n";
    }
    x += "    <name>" + XmlText(param.title) + "</name>\n";
    x += "    <comment>" + XmlText(param.description) + "</comment>\n";
    x += "  </parameter>\n";
  }
  x += "</effect>\n";
  return x;
}

std::string ShotcutMeta(const std::vector<SnowParam>& params) {
  std::string q;
  q += "import QtQuick 2.0\n";
  q += "import org.shotcut.qml 1.0\n\n";
  q += "Metadata {\n";
  q += "    type: Metadata.Filter\n";
  q += "    name: qsTr(" + QuotedText(kTitle, '\'') + ")\n";
  q += "    keywords: qsTr('snow winter weather flakes') + ' brivane'\n";
  q += "    mlt_service: 'brivane'\n";
  // Shotcut looks for the panel under this name beside the metadata file, so the text from
  // ShotcutUi has to be saved under the same constant.
  q += "    qml: '" + std::string(kShotcutUiFileName) + "'\n\n";
  std::string simple, parameters;
  for (const SnowParam& param : params) {
    if (!Keyframable(param)) continue;
    // The separator goes before each entry but the first, so no comma trails: properties speed and
    // frequency give 'speed', 'frequency'.
    simple += (simple.empty() ? "'" : ", '") + param.property + "'";
    parameters += std::string(parameters.empty() ? "" : ",\n") + "            Parameter {\n" +
                  "                name: qsTr(" + QuotedText(param.title, '\'') + ")\n" +
                  "                property: '" + param.property + "'\n" +
                  "                isCurve: true\n" +
                  "                minimum: " + ShownNumber(param.minimum) + "\n" +
                  "                maximum: " + ShownNumber(param.maximum) + "\n" +
                  "            }";
  }
  q += "    keyframes {\n";
  q += "        allowAnimateIn: true\n";
  q += "        allowAnimateOut: true\n";
  q += "        simpleProperties: [" + simple + "]\n";
  q += "        parameters: [\n" + parameters + "\n        ]\n";
  q += "    }\n";
  q += "}\n";
  return q;
}

// One pass over the list collects the QML pieces that differ per parameter, and the fixed frame of
// the panel is then written around them. A piece therefore carries the indentation of the place it
// is pasted into.
std::string ShotcutUi(const std::vector<SnowParam>& params) {
  std::string names, defaults, setControls, enable, updateSimple, setDefaults, controls;
  // Points into params, which outlives the call. Holding the entry back puts its row last,
  // wherever it stands in the list; if there is none, the panel has no check box.
  const SnowParam* quality = nullptr;
  for (size_t i = 0; i < params.size(); ++i) {
    const SnowParam& param = params[i];
    const std::string name = "'" + param.property + "'";
    if (!Keyframable(param)) {
      quality = &param;
      continue;
    }
    // QML ids come from the list index, not the title, so they are valid and unique: entry 0 gets
    // p0Slider and p0Keyframes.
    const std::string id = "p" + std::to_string(i);
    names += (names.empty() ? "" : ", ") + name;
    // Grows in step with names, because the start, middle and end values are matched to
    // keyframableParameters by place.
    defaults += (defaults.empty() ? "" : ", ") + ShownNumber(param.defaultValue);
    // Animate-in and animate-out also store keyframes in the property, so a count above 0 is not
    // enough: the button shows as checked when both lengths are 0 as well.
    setControls += "        " + id + "Slider.value = filter.getDouble(" + name + ", position);\n" + "        " + id +
                   "Keyframes.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount(" +
                   name + ") > 0;\n";
    enable += "        " + id + "Slider.enabled = enabled;\n";
    // The null position says that no value is being edited at the playhead; the keyframes are
    // written again from the start, middle and end values the panel holds.
    updateSimple += "        updateFilter(" + name + ", " + id + "Slider.value, " + id + "Keyframes, null);\n";
    setDefaults += "            filter.set(" + name + ", " + ShownNumber(param.defaultValue) + ");\n";
    const std::string suffix = Suffix(param);
    // Label, slider, undo button and keyframes button fill the four columns of the grid, so a cell
    // added here needs a change to the column count and the spans. Undo just moves the slider,
    // whose onValueChanged then writes the filter.
    controls += "        Label {\n"
                "            text: qsTr(" + QuotedText(param.title, '\'') + ")\n"
                "            Layout.alignment: Qt.AlignRight\n"
                "        }\n\n"
                "        Shotcut.SliderSpinner {\n"
                "            id: " + id + "Slider\n\n"
                "            minimumValue: " + ShownNumber(param.minimum) + "\n"
                "            maximumValue: " + ShownNumber(param.maximum) + "\n"
                "            decimals: " + std::to_string(param.decimals) + "\n"
                "            stepSize: " + ShownNumber(Step(param)) + "\n" +
                (suffix.empty() ? "" : "            suffix: ' " + suffix + "'\n") +
                "            onValueChanged: updateFilter(" + name + ", value, " + id + "Keyframes, getPosition())\n"
                "        }\n\n"
                "        Shotcut.UndoButton {\n"
                "            onClicked: " + id + "Slider.value = " + ShownNumber(param.defaultValue) + "\n"
                "        }\n\n"
                "        Shotcut.KeyframesButton {\n"
                "            id: " + id + "Keyframes\n\n"
                "            onToggled: {\n"
                "                enableControls(true);\n"
                "                toggleKeyframes(checked, " + name + ", " + id + "Slider.value);\n"
                "            }\n"
                "        }\n\n";
  }
  // Presets store quality too, so it joins this copy, while names stays without it for the
  // keyframable list.
  std::string presetParameters = names;
  if (quality != nullptr) {
    const std::string name = "'" + quality->property + "'";
    presetParameters += ", " + name;
    // Read without a position, since quality has no keyframes; the check box itself writes 1 or 0,
    // and 0.5 splits the two.
    setControls += "        qualityCheck.checked = filter.getDouble(" + name + ") >= 0.5;\n";
    setDefaults += "            filter.set(" + name + ", " + ShownNumber(quality->defaultValue) + ");\n";
    controls += "        Label {\n"
                "            text: qsTr(" + QuotedText(quality->title, '\'') + ")\n"
                "            Layout.alignment: Qt.AlignRight\n"
                "        }\n\n"
                "        CheckBox {\n"
                "            id: qualityCheck\n\n"
                "            text: qsTr('High (off: draft)')\n"
                "            Layout.columnSpan: 3\n"
                "            onClicked: filter.set(" + name + ", checked ? 1 : 0)\n"
                "        }\n\n";
  }

  std::string q;
  q += "// The panel of the Brivane snow filter, written from the sliders the plug-in declares.\n";
  q += "import QtQuick 2.12\n";
  q += "import QtQuick.Controls 2.12\n";
  q += "import QtQuick.Layouts 1.12\n";
  q += "import Shotcut.Controls 1.0 as Shotcut\n\n";
  q += "Shotcut.KeyframableFilter {\n";
  q += "    function setControls() {\n";
  q += "        var position = getPosition();\n";
  // Setting a slider fires its onValueChanged; the flag keeps that from writing the value just
  // read back into the filter as an edit.
  q += "        blockUpdate = true;\n";
  q += setControls;
  q += "        blockUpdate = false;\n";
  q += "        enableControls(isSimpleKeyframesActive());\n";
  q += "    }\n\n";
  q += "    function enableControls(enabled) {\n" + enable + "    }\n\n";
  q += "    function updateSimpleKeyframes() {\n" + updateSimple + "    }\n\n";
  q += "    keyframableParameters: [" + names + "]\n";
  q += "    startValues: [" + defaults + "]\n";
  q += "    middleValues: [" + defaults + "]\n";
  q += "    endValues: [" + defaults + "]\n";
  q += "    width: 400\n";
  // 34 pixels for each parameter, quality included, and 60 for the rest: 8 parameters give 60 +
  // 272 = 332.
  q += "    height: " + std::to_string(60 + 34 * static_cast<int>(params.size())) + "\n";
  q += "    Component.onCompleted: {\n";
  // A new filter has its defaults written first, so that setControls below finds values to show; a
  // reopened one keeps its own.
  q += "        if (filter.isNew) {\n" + setDefaults + "            filter.savePreset(preset.parameters);\n";
  q += "        }\n";
  q += "        setControls();\n";
  q += "    }\n\n";
  q += "    GridLayout {\n";
  q += "        anchors.fill: parent\n";
  q += "        anchors.margins: 8\n";
  q += "        columns: 4\n\n";
  q += "        Label {\n";
  q += "            text: qsTr('Preset')\n";
  q += "            Layout.alignment: Qt.AlignRight\n";
  q += "        }\n\n";
  q += "        Shotcut.Preset {\n";
  q += "            id: preset\n\n";
  q += "            Layout.columnSpan: parent.columns - 1\n";
  q += "            parameters: [" + presetParameters + "]\n";
  q += "            onBeforePresetLoaded: resetSimpleKeyframes()\n";
  q += "            onPresetSelected: {\n";
  q += "                setControls();\n";
  q += "                initializeSimpleKeyframes();\n";
  q += "            }\n";
  q += "        }\n\n";
  q += controls;
  // Takes up the height left over, which keeps the rows together at the top.
  q += "        Item {\n";
  q += "            Layout.fillHeight: true\n";
  q += "        }\n";
  q += "    }\n\n";
  q += "    Connections {\n";
  q += "        function onChanged() {\n            setControls();\n        }\n\n";
  // Simple keyframes are placed relative to the filter's ends, so a moved end or a new animate
  // length means writing them again.
  q += "        function onInChanged() {\n            updateSimpleKeyframes();\n        }\n\n";
  q += "        function onOutChanged() {\n            updateSimpleKeyframes();\n        }\n\n";
  q += "        function onAnimateInChanged() {\n            updateSimpleKeyframes();\n        }\n\n";
  q += "        function onAnimateOutChanged() {\n            updateSimpleKeyframes();\n        }\n\n";
  q += "        function onPropertyChanged(name) {\n            setControls();\n        }\n\n";
  q += "        target: filter\n";
  q += "    }\n\n";
  q += "    Connections {\n";
  // Moving the playhead changes the value of a keyframed property, so the sliders are read again.
  q += "        function onPositionChanged() {\n            setControls();\n        }\n\n";
  q += "        target: producer\n";
  q += "    }\n";
  q += "}\n";
  return q;
}

}  // namespace brivane_mlt
