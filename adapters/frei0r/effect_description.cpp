#include "effect_description.h"

#include "brivane_adapters/description_text.h"
#include "brivane_adapters/slider_values.h"

namespace brivane_frei0r {

using brivane_adapters::RealFromRaw;
using brivane_adapters::ShownNumber;
using brivane_adapters::XmlText;

namespace {

constexpr const char kTitle[] = "Brivane snow";
constexpr const char kDescription[] = "Falling snow with depth and motion blur, drawn by the Brivane plug-in";

std::string YamlText(const std::string& text) { return brivane_adapters::QuotedText(text, '"'); }

// The slider's top in its own units: what v = 1 gives.
double Factor(const FilterParam& param) { return SliderTop(param.slider); }

// The integrated sliders (Speed, Frequency): how far the snow has fallen and
// swayed sums every earlier frame, which a keyframe at one frame cannot tell
// the filter.
bool IsIntegrated(const FilterParam& param) { return param.integrated; }

}  // namespace

std::string MltMetadata(const std::vector<FilterParam>& params, const std::string& version) {
  std::string y;
  y += "schema_version: 0.3\n";
  y += "type: filter\n";
  y += "identifier: frei0r.brivane\n";
  y += "title: " + YamlText(kTitle) + "\n";
  y += "version: " + YamlText(version) + "\n";
  y += "copyright: \"the Brivane developers\"\n";
  y += "creator: \"the Brivane developers\"\n";
  y += "language: en\n";
  y += "tags:\n  - Video\n";
  y += "description: " + YamlText(kDescription) + "\n";
  y += "parameters:\n";
  for (size_t i = 0; i < params.size(); ++i) {
    const FilterParam& param = params[i];
    y += "  - identifier: " + YamlText(std::to_string(i)) + "\n";
    y += "    title: " + YamlText(param.name) + "\n";
    y += "    description: " + YamlText(param.explanation) + "\n";
    y += "    mutable: yes\n";
    switch (param.kind) {
      case ParamKind::kSlider: {
        const double top = Factor(param);
        y += "    type: float\n";
        y += "    default: " + ShownNumber(param.defaultValue) + "\n";
        y += "    minimum: " + ShownNumber(RealFromRaw(param.slider.validMin) / top) + "\n";
        y += "    maximum: " + ShownNumber(RealFromRaw(param.slider.validMax) / top) + "\n";
        y += std::string("    animation: ") + (IsIntegrated(param) ? "no" : "yes") + "\n";
        y += "    widget: slider\n";
        break;
      }
      case ParamKind::kShutterAngle:
        y += "    type: float\n    default: 0\n    minimum: 0\n    maximum: 1\n    animation: yes\n    widget: slider\n";
        break;
      case ParamKind::kQuality:
        y += "    type: boolean\n    default: 1\n    widget: checkbox\n";
        break;
      case ParamKind::kFrameRate:
        y += "    type: string\n    default: " + YamlText(param.defaultText) + "\n    widget: text\n";
        break;
    }
  }
  return y;
}

std::string KdenliveEffect(const std::vector<FilterParam>& params) {
  std::string x;
  x += "<!DOCTYPE kpartgui>\n";
  // Hidden: Kdenlive lists the native MLT filter (brivane.xml) instead, so
  // the effect appears once; a project that already uses this one still
  // opens with its sliders.
  x += "<effect tag=\"frei0r.brivane\" id=\"frei0r.brivane\" type=\"hidden\">\n";
  x += std::string("  <name>") + kTitle + "</name>\n";
  x += std::string("  <description>") + kDescription + "</description>\n";
  x += "  <author>the Brivane developers</author>\n";
  for (const FilterParam& param : params) {
    const std::string name = XmlText(param.name);
    const std::string comment = "    <comment>" + XmlText(param.explanation) + "</comment>\n";
    switch (param.kind) {
      case ParamKind::kSlider: {
        const double top = Factor(param);
        // Kdenlive shows min and max in the effect's units (the value sent
        // times factor), but reads default as the value it sends: the frei0r
        // default, not the shown one.
        x += "  <parameter type=\"" + std::string(IsIntegrated(param) ? "constant" : "animated") + "\" name=\"" +
             name + "\" default=\"" + ShownNumber(RealFromRaw(param.slider.defaultValue) / top) + "\" min=\"" +
             ShownNumber(RealFromRaw(param.slider.validMin)) + "\" max=\"" +
             ShownNumber(RealFromRaw(param.slider.validMax)) + "\" factor=\"" + ShownNumber(top) + "\" decimals=\"" +
             std::to_string(param.slider.precision) + "\">\n";
        break;
      }
      case ParamKind::kShutterAngle:
        x += "  <parameter type=\"animated\" name=\"" + name +
             "\" default=\"0\" min=\"0\" max=\"360\" factor=\"360\" suffix=\"°\">\n";
        break;
      case ParamKind::kQuality:
        x += "  <parameter type=\"bool\" name=\"" + name + "\" default=\"1\">\n";
        break;
      case ParamKind::kFrameRate:
        x += "  <parameter type=\"list\" name=\"" + name + "\" default=\"" + XmlText(param.defaultText) +
             "\" paramlist=\"auto;24000/1001;24;25;30000/1001;30;50;60000/1001;60\">\n";
        x += "    <paramlistdisplay>Auto,23.976,24,25,29.97,30,50,59.94,60</paramlistdisplay>\n";
        break;
    }
    x += "    <name>" + name + "</name>\n" + comment + "  </parameter>\n";
  }
  x += "</effect>\n";
  return x;
}

}  // namespace brivane_frei0r
