#include "pictor/face_toolkit/epi/ids.h"

#include <cstring>
#include <iterator>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

// A value with its printable name, or a further name that the parser accepts.
struct Name {
  uint32_t value;
  const char* text;
};

template <size_t kCount>
struct NameTable {
  const Name (&names)[kCount];
  const char* unknownValue;  // the printer's message
  const char* unknownName;   // the parser's message
};

template <size_t kCount>
NameTable(const Name (&)[kCount], const char*, const char*) -> NameTable<kCount>;

template <size_t kCount>
const char* nameOf(const NameTable<kCount>& table, uint32_t value) {
  for (const Name& name : table.names) {
    if (name.value == value) return name.text;
  }
  throw ert_Error(table.unknownValue, value);
}

// The aliases are tried after the printable names.
template <size_t kCount, size_t kAliases = 1>
uint32_t valueOf(const NameTable<kCount>& table, const char* text,
                 const Name (&aliases)[kAliases] = {{0, nullptr}}) {
  for (const Name& name : table.names) {
    if (std::strcmp(name.text, text) == 0) return name.value;
  }
  for (const Name& alias : aliases) {
    if (alias.text && std::strcmp(alias.text, text) == 0) return alias.value;
  }
  throw ert_Error(table.unknownName, text);
}

#define NAME(value) \
  { value, #value }

constexpr Name kDcrIds[] = {
    NAME(epi_UNUSED),
    NAME(epi_MAIN_BYTE_IMAGE),
    NAME(epi_MAIN_UV_IMAGE),
    NAME(epi_MAIN_IMAGE_INFO),
    NAME(epi_MAIN_ROI_MAP),
    NAME(epi_MAIN_SPATIAL_GRAPH),
    NAME(epi_MAIN_PLAIN_GRAPH),
    NAME(epi_MAIN_POI_CLUSTER),
    NAME(epi_USER_DATA),
    NAME(epi_USER1),
    NAME(epi_USER2),
    NAME(epi_USER3),
    NAME(epi_MAIN_CUE),
    NAME(epi_AUDIO_BUFFER),
    NAME(epi_IMAGE_TAG),
    NAME(epi_MUG_SHOT),
    NAME(epi_MAIN_VISUAL_CUE),
    NAME(epi_IMAGE_ID),
    NAME(epi_CONFIDENCE),
    NAME(epi_ACQUISITION_TIME),
    NAME(epi_GRAPH_LIST),
    NAME(epi_POSE_INFO),
    NAME(epi_CLASS_INFO),
    NAME(epi_TRACK_ID),
    NAME(epi_PRE_CUE),
    NAME(epi_CLASS_TYPE),
    NAME(epi_CLASS_VALUE),
    NAME(epi_AGE),
    NAME(epi_LIGHT_INFO),
    NAME(epi_LM_ID),
    NAME(epi_ATTRIBUTES),
    NAME(epi_SURFACE_GRAPH),
    NAME(epi_TEMPORARY_TYPES),
    NAME(epi_TEMP_IMAGE),
    NAME(epi_ALPHA_MASK),
    NAME(epi_SEGM_IMAGE),
    NAME(epi_TEMP_IMAGE_INFO),
    NAME(epi_IMAGE_TRAFO_OBJ_LIST),
    NAME(epi_IMAGE_TRAFO_DCR_OBJ_LIST),
    NAME(epi_SPATIAL_GRAPH_OBJ_LIST),
    NAME(epi_TEMP_SPATIAL_GRAPH),
    NAME(epi_AUX1_PLAIN_GRAPH),
    NAME(epi_AUX2_PLAIN_GRAPH),
    NAME(epi_AUX1_SPATIAL_GRAPH),
    NAME(epi_AUX2_SPATIAL_GRAPH),
    NAME(epi_MAIN_JET_ARR),
    NAME(epi_MAIN_COM_RESULT),
    NAME(epi_MODALITY_LIST),
    NAME(epi_MAIN_ROI),
    NAME(epi_TEMP_POI_CLUSTER),
    NAME(epi_MAIN_CONF_ARR),
    NAME(epi_TEMP_CONF_ARR),
    NAME(epi_MAIN_SIZE_ARR),
    NAME(epi_TEMP_SIZE_ARR),
    NAME(epi_MAIN_IMAGE_TRAFO_DCR),
    NAME(epi_TEMP_ALT),
    NAME(epi_SCALED_BYTE_IMAGE),
    NAME(epi_SCALED_SPATIAL_GRAPH),
    NAME(epi_SCALED_POI_CLUSTER),
    NAME(epi_SCALE_ALT),
    NAME(epi_MAIN_CUE_TRAFO),
    NAME(epi_MAIN_CUE_IMAGE),
    NAME(epi_TOOLKIT_IMAGE),
    NAME(epi_TOOLKIT_GRAPH),
    NAME(epi_TOOLKIT_BOUNDING_BOX),
    NAME(epi_GABOR_CUE_DATA),
    NAME(epi_MAIN_CUE_GRAPH),
    NAME(epi_PROPERTY_LIST),
    NAME(epi_DISP_COR_DATA),
};

// The names of the older text format, and one former name.
constexpr Name kDcrIdAliases[] = {
    {epi_POSE_INFO, "epi_FACE_POSE_INFO"},
    {epi_UNUSED, "Unused"},
    {epi_MAIN_BYTE_IMAGE, "MainImage"},
    {epi_MAIN_BYTE_IMAGE, "MainByteImage"},
    {epi_MAIN_ROI_MAP, "MainROIMap"},
    {epi_AUDIO_BUFFER, "AudioBuffer"},
    {epi_MAIN_SPATIAL_GRAPH, "MainSpatialGraph"},
    {epi_MAIN_PLAIN_GRAPH, "MainPlainGraph"},
    {epi_MAIN_IMAGE_INFO, "MainImageInfo"},
    {epi_MAIN_POI_CLUSTER, "MainPoiCluster"},
    {epi_USER_DATA, "UserData"},
    {epi_USER1, "User1"},
    {epi_USER2, "User2"},
    {epi_USER3, "User3"},
    {epi_MAIN_CUE, "MainCue"},
    {epi_TEMP_IMAGE, "TempImage"},
    {epi_ALPHA_MASK, "AlphaMask"},
    {epi_SEGM_IMAGE, "SegmImage"},
    {epi_TEMP_IMAGE_INFO, "TempImageInfo"},
    {epi_IMAGE_TRAFO_OBJ_LIST, "ImageTrafoObjList"},
    {epi_IMAGE_TRAFO_DCR_OBJ_LIST, "ImageTrafoDCRObjList"},
    {epi_SPATIAL_GRAPH_OBJ_LIST, "SpatialGraphObjList"},
    {epi_TEMP_SPATIAL_GRAPH, "TempSpatialGraph"},
    {epi_AUX1_PLAIN_GRAPH, "Aux1PlainGraph"},
    {epi_AUX2_PLAIN_GRAPH, "Aux2PlainGraph"},
    {epi_AUX1_SPATIAL_GRAPH, "Aux1SpatialGraph"},
    {epi_AUX2_SPATIAL_GRAPH, "Aux2SpatialGraph"},
    {epi_MAIN_JET_ARR, "MainJetArr"},
    {epi_MAIN_COM_RESULT, "MainComResult"},
    {epi_MODALITY_LIST, "ModalityList"},
    {epi_MAIN_ROI, "MainRoi"},
    {epi_TEMP_POI_CLUSTER, "TempPoiCluster"},
    {epi_MAIN_CONF_ARR, "MainConfArr"},
    {epi_TEMP_CONF_ARR, "TempConfArr"},
    {epi_MAIN_SIZE_ARR, "MainSizeArr"},
    {epi_TEMP_SIZE_ARR, "TempSizeArr"},
    {epi_MAIN_IMAGE_TRAFO_DCR, "MainImageTrafoDcr"},
    {epi_TEMP_ALT, "TempAlt"},
};

constexpr Name kOldDcrIds[] = {
    NAME(epi_OLD_UNUSED),
    NAME(epi_OLD_MAIN_IMAGE),
    NAME(epi_OLD_MAIN_BYTE_IMAGE),
    NAME(epi_OLD_BEGIN_REGULAR_IO_DATA),
    NAME(epi_OLD_MAIN_ROI_MAP),
    NAME(epi_OLD_AUDIO_BUFFER),
    NAME(epi_OLD_MAIN_SPATIAL_GRAPH),
    NAME(epi_OLD_MAIN_PLAIN_GRAPH),
    NAME(epi_OLD_MAIN_IMAGE_INFO),
    NAME(epi_OLD_MAIN_POI_CLUSTER),
    NAME(epi_OLD_USER_DATA),
    NAME(epi_OLD_USER1),
    NAME(epi_OLD_USER2),
    NAME(epi_OLD_USER3),
    NAME(epi_OLD_MAIN_CUE),
    NAME(epi_OLD_END_REGULAR_IO_DATA),
    NAME(epi_OLD_MAIN_LEFT_BYTE_IMAGE),
    NAME(epi_OLD_MAIN_RIGHT_BYTE_IMAGE),
    NAME(epi_OLD_TEMP_IMAGE),
    NAME(epi_OLD_ALPHA_MASK),
    NAME(epi_OLD_SEGM_IMAGE),
    NAME(epi_OLD_TEMP_IMAGE_INFO),
    NAME(epi_OLD_IMAGE_TRAFO_OBJ_LIST),
    NAME(epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST),
    NAME(epi_OLD_SPATIAL_GRAPH_OBJ_LIST),
    NAME(epi_OLD_TEMP_SPATIAL_GRAPH),
    NAME(epi_OLD_AUX1_PLAIN_GRAPH),
    NAME(epi_OLD_AUX2_PLAIN_GRAPH),
    NAME(epi_OLD_AUX1_SPATIAL_GRAPH),
    NAME(epi_OLD_AUX2_SPATIAL_GRAPH),
    NAME(epi_OLD_MAIN_JET_ARR),
    NAME(epi_OLD_MAIN_COM_RESULT),
    NAME(epi_OLD_MODALITY_LIST),
    NAME(epi_OLD_MAIN_ROI),
    NAME(epi_OLD_TEMP_POI_CLUSTER),
    NAME(epi_OLD_MAIN_CONF_ARR),
    NAME(epi_OLD_TEMP_CONF_ARR),
    NAME(epi_OLD_MAIN_SIZE_ARR),
    NAME(epi_OLD_TEMP_SIZE_ARR),
    NAME(epi_OLD_MAIN_IMAGE_TRAFO_DCR),
    NAME(epi_OLD_TEMP_ALT),
};

constexpr Name kDataFlowTypes[] = {NAME(epi_DATA_SOURCE), NAME(epi_DATA_SINK),
                                   NAME(epi_DATA_PROCESS), NAME(epi_DATA_CONTAINER)};
constexpr Name kActionTypes[] = {NAME(epi_WAIVE), NAME(epi_ENFORCE), NAME(epi_FALLBACK)};
constexpr Name kActionTypeAliases[] = {
    {epi_WAIVE, "Waive"}, {epi_ENFORCE, "Enforce"}, {epi_FALLBACK, "Fallback"}};
constexpr Name kModuleListModes[] = {
    NAME(epi_SEQUENTIAL_PROCESSING), NAME(epi_SELECT_HIGHEST_CONFIDENCE),
    NAME(epi_SELECT_FIRST_APPROVAL), NAME(epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT)};
constexpr Name kModuleListModeAliases[] = {
    {epi_SEQUENTIAL_PROCESSING, "SequentialProcessing"},
    {epi_SELECT_HIGHEST_CONFIDENCE, "SelectHighestConfidence"},
    {epi_SELECT_FIRST_APPROVAL, "SelectFirstApproval"},
    {epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT, "SelectHighestConfidenceMemoryEfficient"}};
constexpr Name kMotionCorModes[] = {NAME(epi_STD_MOMENTUM), NAME(epi_FLX_MOMENTUM)};
constexpr Name kMotionCorModeAliases[] = {{epi_STD_MOMENTUM, "StdMomentum"},
                                          {epi_FLX_MOMENTUM, "FlxMomentum"}};
constexpr Name kPoseEstModes[] = {NAME(epi_LINEAR_RANSAC)};
constexpr Name kPoseEstModeAliases[] = {{epi_LINEAR_RANSAC, "LinearRansac"}};
constexpr Name kImageSectionTypes[] = {NAME(epi_SMOOTH_GRAPH_BOUNDING_BOX),
                                       NAME(epi_GRAPH_BOUNDING_BOX),
                                       NAME(epi_BOUNDING_BOX),
                                       NAME(epi_WHOLE_IMAGE),
                                       NAME(epi_BOUNDING_POLYGON),
                                       NAME(epi_POI_BOUNDING_BOX)};
constexpr Name kImageSectionTypeAliases[] = {
    {epi_SMOOTH_GRAPH_BOUNDING_BOX, "SmoothGraphBoundingBox"},
    {epi_GRAPH_BOUNDING_BOX, "GraphBoundingBox"},
    {epi_BOUNDING_BOX, "BoundingBox"},
    {epi_WHOLE_IMAGE, "WholeImage"},
    {epi_BOUNDING_POLYGON, "BoundingPolygon"},
    {epi_POI_BOUNDING_BOX, "PoiBoundingBox"}};

#undef NAME

const NameTable dcrIds{kDcrIds,
                       "const char* epi_name( epi_DCRID dcrIdA ): unhandled type value '%lu'",
                       "epi_DCRID epi_dcrId( const char* nameA ): could not parse '%s'"};
const NameTable oldDcrIds{
    kOldDcrIds, "const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '%lu'", ""};
const NameTable dataFlowTypes{
    kDataFlowTypes,
    "const char* epi_name( epi_DataFlowType dataFlowTypeA ): unhandled type value '%lu'", ""};
const NameTable actionTypes{
    kActionTypes, "const char* epi_name( epi_ActionType actionTypeA ): unhandled type value '%lu'",
    "epi_ActionType epi_actionType( const char* nameA ): could not parse '%s'"};
const NameTable moduleListModes{
    kModuleListModes,
    "const char* epi_name( epi_ModuleListMode moduleListModeA ): unhandled type value '%lu'",
    "epi_ModuleListMode epi_moduleListMode( const char* nameA ): could not parse '%s'"};
const NameTable motionCorModes{
    kMotionCorModes, "",
    "epi_MotionCorMode epi_motionCorMode( const char* nameA ): could not parse '%s'"};
const NameTable poseEstModes{
    kPoseEstModes,
    "const char* epi_name( epi_PoseEstMode poseEstModeA ): unhandled type value '%lu'",
    "epi_PoseEstMode epi_poseEstMode( const char* nameA ): could not parse '%s'"};
const NameTable imageSectionTypes{
    kImageSectionTypes,
    "const char* epi_name( epi_ImageSectionType imageSectionTypeA ): unhandled type value '%lu'",
    "epi_ImageSectionType epi_imageSectionType( const char* nameA ): could not parse '%s'"};

// Text has the name, binary four raw bytes.
template <class Enum>
esm_OutStream& writeNamed(esm_OutStream& out, Enum value) {
  if (out.isText()) return out << epi_name(value);
  return out << static_cast<uint32_t>(value);
}

template <class Enum, class Parse>
esm_InStream& readNamed(esm_InStream& in, Enum& value, Parse parse) {
  if (in.isText()) {
    ebs_String word;
    word.readWord(in);
    value = parse(word.c_str());
  } else {
    value = static_cast<Enum>(in.value<uint32_t>());
  }
  return in;
}

}  // namespace

const char* epi_name(epi_DCRID dcrId) { return nameOf(dcrIds, dcrId); }
const char* epi_name(epi_OldDCRID oldDcrId) { return nameOf(oldDcrIds, oldDcrId); }
const char* epi_name(epi_DataFlowType type) { return nameOf(dataFlowTypes, type); }
const char* epi_name(epi_ActionType type) { return nameOf(actionTypes, type); }
const char* epi_name(epi_ModuleListMode mode) { return nameOf(moduleListModes, mode); }
const char* epi_name(epi_PoseEstMode mode) { return nameOf(poseEstModes, mode); }
const char* epi_name(epi_ImageSectionType type) { return nameOf(imageSectionTypes, type); }

epi_DCRID epi_dcrId(const char* name) {
  return static_cast<epi_DCRID>(valueOf(dcrIds, name, kDcrIdAliases));
}

epi_ActionType epi_actionType(const char* name) {
  return static_cast<epi_ActionType>(valueOf(actionTypes, name, kActionTypeAliases));
}

epi_ModuleListMode epi_moduleListMode(const char* name) {
  return static_cast<epi_ModuleListMode>(valueOf(moduleListModes, name, kModuleListModeAliases));
}

epi_MotionCorMode epi_motionCorMode(const char* name) {
  return static_cast<epi_MotionCorMode>(valueOf(motionCorModes, name, kMotionCorModeAliases));
}

epi_PoseEstMode epi_poseEstMode(const char* name) {
  return static_cast<epi_PoseEstMode>(valueOf(poseEstModes, name, kPoseEstModeAliases));
}

epi_ImageSectionType epi_imageSectionType(const char* name) {
  return static_cast<epi_ImageSectionType>(
      valueOf(imageSectionTypes, name, kImageSectionTypeAliases));
}

epi_DCRID epi_dcrId(epi_OldDCRID id) {
  const char* oldName = epi_name(id);
  switch (id) {
    case epi_OLD_UNUSED:
      return epi_UNUSED;
    case epi_OLD_MAIN_IMAGE:
      return epi_MAIN_BYTE_IMAGE;
    case epi_OLD_BEGIN_REGULAR_IO_DATA:
    case epi_OLD_END_REGULAR_IO_DATA:
    case epi_OLD_MAIN_LEFT_BYTE_IMAGE:
    case epi_OLD_MAIN_RIGHT_BYTE_IMAGE:
      throw ert_Error(
          "epi_DCRID epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '%i' '%s'",
          static_cast<int32_t>(id), oldName);
    default:
      // Every other old name is "epi_OLD_" before the stem of its successor's name.
      constexpr size_t kOldPrefix = sizeof("epi_OLD_") - 1;
      const ebs_String newName = ebs_String("epi_") + (oldName + kOldPrefix);
      return epi_dcrId(newName.c_str());
  }
}

esm_OutStream& operator<<(esm_OutStream& out, epi_DCRID value) { return writeNamed(out, value); }
esm_OutStream& operator<<(esm_OutStream& out, epi_ActionType value) {
  return writeNamed(out, value);
}
esm_OutStream& operator<<(esm_OutStream& out, epi_ModuleListMode value) {
  return writeNamed(out, value);
}
esm_OutStream& operator<<(esm_OutStream& out, epi_PoseEstMode value) {
  return writeNamed(out, value);
}
esm_OutStream& operator<<(esm_OutStream& out, epi_ImageSectionType value) {
  return writeNamed(out, value);
}

esm_InStream& operator>>(esm_InStream& in, epi_DCRID& value) {
  return readNamed(in, value, [](const char* name) { return epi_dcrId(name); });
}
esm_InStream& operator>>(esm_InStream& in, epi_ActionType& value) {
  return readNamed(in, value, epi_actionType);
}
esm_InStream& operator>>(esm_InStream& in, epi_ModuleListMode& value) {
  return readNamed(in, value, epi_moduleListMode);
}
esm_InStream& operator>>(esm_InStream& in, epi_MotionCorMode& value) {
  return readNamed(in, value, epi_motionCorMode);
}
esm_InStream& operator>>(esm_InStream& in, epi_PoseEstMode& value) {
  return readNamed(in, value, epi_poseEstMode);
}
esm_InStream& operator>>(esm_InStream& in, epi_ImageSectionType& value) {
  return readNamed(in, value, epi_imageSectionType);
}

}  // namespace pictor
