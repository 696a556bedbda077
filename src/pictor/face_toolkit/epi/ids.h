// The enumerations of the module pipeline: the ids under which a data carrier keeps its items, the
// ids of the older stream format, and the small enumerations that modules store by name.
//
// Printers give a value's name and throw for an unknown value; parsers take the name or a short
// name, exactly, and throw for anything else. In text streams the values stand as their names, in
// binary streams as four raw bytes.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

enum epi_DCRID : uint32_t {
  // Regular items.
  epi_UNUSED = 0xB000,
  epi_MAIN_BYTE_IMAGE,
  epi_MAIN_UV_IMAGE,
  epi_MAIN_IMAGE_INFO,
  epi_MAIN_ROI_MAP,
  epi_MAIN_SPATIAL_GRAPH,
  epi_MAIN_PLAIN_GRAPH,
  epi_MAIN_POI_CLUSTER,
  epi_USER_DATA,
  epi_USER1,
  epi_USER2,
  epi_USER3,
  epi_MAIN_CUE,
  epi_AUDIO_BUFFER,
  epi_IMAGE_TAG,
  epi_MUG_SHOT,
  epi_MAIN_VISUAL_CUE,
  epi_IMAGE_ID,
  epi_CONFIDENCE,
  epi_ACQUISITION_TIME,
  epi_GRAPH_LIST,
  epi_POSE_INFO,
  epi_CLASS_INFO,
  epi_TRACK_ID,
  epi_PRE_CUE,
  epi_CLASS_TYPE,
  epi_CLASS_VALUE,
  epi_AGE,
  epi_LIGHT_INFO,
  epi_LM_ID,
  epi_ATTRIBUTES,
  epi_SURFACE_GRAPH,

  // Every id after this one is temporary: carriers neither store nor deep-copy it.
  epi_TEMPORARY_TYPES = 0xB200,
  epi_TEMP_IMAGE,
  epi_ALPHA_MASK,
  epi_SEGM_IMAGE,
  epi_TEMP_IMAGE_INFO,
  epi_IMAGE_TRAFO_OBJ_LIST,
  epi_IMAGE_TRAFO_DCR_OBJ_LIST,
  epi_SPATIAL_GRAPH_OBJ_LIST,
  epi_TEMP_SPATIAL_GRAPH,
  epi_AUX1_PLAIN_GRAPH,
  epi_AUX2_PLAIN_GRAPH,
  epi_AUX1_SPATIAL_GRAPH,
  epi_AUX2_SPATIAL_GRAPH,
  epi_MAIN_JET_ARR,
  epi_MAIN_COM_RESULT,
  epi_MODALITY_LIST,
  epi_MAIN_ROI,
  epi_TEMP_POI_CLUSTER,
  epi_MAIN_CONF_ARR,
  epi_TEMP_CONF_ARR,
  epi_MAIN_SIZE_ARR,
  epi_TEMP_SIZE_ARR,
  epi_MAIN_IMAGE_TRAFO_DCR,
  epi_TEMP_ALT,
  epi_SCALED_BYTE_IMAGE,
  epi_SCALED_SPATIAL_GRAPH,
  epi_SCALED_POI_CLUSTER,
  epi_SCALE_ALT,
  epi_MAIN_CUE_TRAFO,
  epi_MAIN_CUE_IMAGE,
  epi_TOOLKIT_IMAGE,
  epi_TOOLKIT_GRAPH,
  epi_TOOLKIT_BOUNDING_BOX,
  epi_GABOR_CUE_DATA,
  epi_MAIN_CUE_GRAPH,
  epi_PROPERTY_LIST,
  epi_DISP_COR_DATA,
};

// Whether a carrier keeps the item to itself: never written, never deep-copied.
constexpr bool epi_isTemporary(uint32_t id) { return (id & 0xFFF) > 0x200; }

// The ids of the older stream format.
enum epi_OldDCRID : uint32_t {
  epi_OLD_UNUSED = 0,
  epi_OLD_MAIN_IMAGE = 256,
  epi_OLD_MAIN_BYTE_IMAGE = 257,
  epi_OLD_BEGIN_REGULAR_IO_DATA = 258,
  epi_OLD_MAIN_ROI_MAP = 261,
  epi_OLD_AUDIO_BUFFER = 262,
  epi_OLD_MAIN_SPATIAL_GRAPH = 1024,
  epi_OLD_MAIN_PLAIN_GRAPH = 1026,
  epi_OLD_MAIN_IMAGE_INFO = 2816,
  epi_OLD_MAIN_POI_CLUSTER = 6658,
  epi_OLD_USER_DATA = 6666,
  epi_OLD_USER1,
  epi_OLD_USER2,
  epi_OLD_USER3,
  epi_OLD_MAIN_CUE,
  epi_OLD_END_REGULAR_IO_DATA,
  epi_OLD_MAIN_LEFT_BYTE_IMAGE,
  epi_OLD_MAIN_RIGHT_BYTE_IMAGE,
  epi_OLD_TEMP_IMAGE,
  epi_OLD_ALPHA_MASK,
  epi_OLD_SEGM_IMAGE,
  epi_OLD_TEMP_IMAGE_INFO,
  epi_OLD_IMAGE_TRAFO_OBJ_LIST,
  epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST,
  epi_OLD_SPATIAL_GRAPH_OBJ_LIST,
  epi_OLD_TEMP_SPATIAL_GRAPH,
  epi_OLD_AUX1_PLAIN_GRAPH,
  epi_OLD_AUX2_PLAIN_GRAPH,
  epi_OLD_AUX1_SPATIAL_GRAPH,
  epi_OLD_AUX2_SPATIAL_GRAPH,
  epi_OLD_MAIN_JET_ARR,
  epi_OLD_MAIN_COM_RESULT,
  epi_OLD_MODALITY_LIST,
  epi_OLD_MAIN_ROI,
  epi_OLD_TEMP_POI_CLUSTER,
  epi_OLD_MAIN_CONF_ARR,
  epi_OLD_TEMP_CONF_ARR,
  epi_OLD_MAIN_SIZE_ARR,
  epi_OLD_TEMP_SIZE_ARR,
  epi_OLD_MAIN_IMAGE_TRAFO_DCR,
  epi_OLD_TEMP_ALT,
};

enum epi_DataFlowType : uint32_t {
  epi_DATA_SOURCE = 1,  // gives carriers without taking any
  epi_DATA_SINK,        // takes carriers without giving any
  epi_DATA_PROCESS,     // takes one and gives results
  epi_DATA_CONTAINER,   // buffers carriers
};

enum epi_ActionType : uint32_t { epi_WAIVE = 1, epi_ENFORCE, epi_FALLBACK };

enum epi_ModuleListMode : uint32_t {
  epi_SEQUENTIAL_PROCESSING = 1,
  epi_SELECT_HIGHEST_CONFIDENCE,
  epi_SELECT_FIRST_APPROVAL,
  epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT,
};

enum epi_MotionCorMode : uint32_t { epi_STD_MOMENTUM = 1, epi_FLX_MOMENTUM };

enum epi_PoseEstMode : uint32_t { epi_LINEAR_RANSAC = 1 };

enum epi_ImageSectionType : uint32_t {
  epi_SMOOTH_GRAPH_BOUNDING_BOX = 1,
  epi_GRAPH_BOUNDING_BOX,
  epi_BOUNDING_BOX,
  epi_WHOLE_IMAGE,
  epi_BOUNDING_POLYGON,
  epi_POI_BOUNDING_BOX,
};

const char* epi_name(epi_DCRID dcrId);
const char* epi_name(epi_OldDCRID oldDcrId);
const char* epi_name(epi_DataFlowType dataFlowType);
const char* epi_name(epi_ActionType actionType);
const char* epi_name(epi_ModuleListMode moduleListMode);
const char* epi_name(epi_PoseEstMode poseEstMode);
const char* epi_name(epi_ImageSectionType imageSectionType);

epi_DCRID epi_dcrId(const char* name);
epi_ActionType epi_actionType(const char* name);
epi_ModuleListMode epi_moduleListMode(const char* name);
epi_MotionCorMode epi_motionCorMode(const char* name);
epi_PoseEstMode epi_poseEstMode(const char* name);
epi_ImageSectionType epi_imageSectionType(const char* name);

// The current id of an old one; throws for an old id without a successor and for no old id.
epi_DCRID epi_dcrId(epi_OldDCRID id);

esm_OutStream& operator<<(esm_OutStream& out, epi_DCRID value);
esm_OutStream& operator<<(esm_OutStream& out, epi_ActionType value);
esm_OutStream& operator<<(esm_OutStream& out, epi_ModuleListMode value);
esm_OutStream& operator<<(esm_OutStream& out, epi_PoseEstMode value);
esm_OutStream& operator<<(esm_OutStream& out, epi_ImageSectionType value);

esm_InStream& operator>>(esm_InStream& in, epi_DCRID& value);
esm_InStream& operator>>(esm_InStream& in, epi_ActionType& value);
esm_InStream& operator>>(esm_InStream& in, epi_ModuleListMode& value);
esm_InStream& operator>>(esm_InStream& in, epi_MotionCorMode& value);
esm_InStream& operator>>(esm_InStream& in, epi_PoseEstMode& value);
esm_InStream& operator>>(esm_InStream& in, epi_ImageSectionType& value);

}  // namespace pictor
