/*
 * Remembers which chapter was open when a run began and compares it on each query, ending the run
 * at the first mismatch.
 */
#include "sims/SimsRunShown.h"

#include "framework/FrameWindow.h"
#include "platform/core/Log.h"

void SimsRunShown::Begin() {
    m_strChapter = GetCurrentChapterId();
    m_bShown = true;
}

bool SimsRunShown::Holds() {
    if (m_bShown && GetCurrentChapterId() != m_strChapter) {
        m_bShown = false;
        LogInfo("%sthe chapter %s of the run on show is closed: the screen is being left", m_prefix,
                m_strChapter.c_str());
    }
    return m_bShown;
}
