#include "data/SimulationRecords.h"

IMPLEMENT_SERIAL(CDATACSimSTATE, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACSimTRANS, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACSimUTTER, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACSimAOSRC, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACSimAOACT, CDATABase, 1)

void CDATACSimSTATE::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nSimID);
    VISIT(m_nValue2);
    VISIT(m_iSTATE_ID);
    VISIT(m_nUtteranceID);
    VISIT(m_nMaxRetries);
    VISIT(m_nNoResponseState);
    VISIT(m_nWrongResponseState);
    VISIT(m_nStateType);
    VISIT(m_nNextState);
    VISIT(m_nBackgroundID);
    VISIT(m_nContextType);
    VISIT(m_strContext);
    VISIT(m_nValue12);
    VISIT(m_nValue1);
    VISIT(m_nValue3);
    VISIT(m_nValue4);
    VISIT(m_nValue5);
    VISIT(m_nValue6);
    VISIT(m_nValue7);
    VISIT(m_nValue8);
    VISIT(m_nValue9);
    VISIT(m_nValue10);
    VISIT(m_nValue11);
    VISIT(m_strLabel);
    VISIT(m_strMovie);
    VISIT(m_nValue13);
}

void CDATACSimUTTER::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nSimID);
    VISIT(m_nValue2);
    VISIT(m_nUtteranceID);
    VISIT(m_nValue5);
    VISIT(m_nMovieStart);
    VISIT(m_nMovieLength);
    VISIT(m_nMovieValue1);
    VISIT(m_nMovieValue2);
    VISIT(m_strText0);
    VISIT(m_nValue8);
    VISIT(m_strLine);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT(m_strText4);
    VISIT(m_strTranslation);
    VISIT(m_nValue1);
    VISIT(m_nValue3);
    VISIT(m_nValue4);
    VISIT(m_nValue6);
    VISIT(m_nValue7);
    VISIT(m_strResponse1);
    VISIT(m_strResponse2);
    VISIT(m_strResponse3);
    VISIT(m_strResponse4);
    VISIT(m_strResponse5);
}

void CDATACSimAOSRC::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nSimID);
    VISIT(m_nValue1);
    VISIT(m_nSourceID);
    VISIT(m_nValue2);
    VISIT(m_nX);
    VISIT(m_nY);
    VISIT(m_strText);
}

void CDATACSimAOACT::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nSimID);
    VISIT(m_nValue);
    VISIT(m_nStateID);
    VISIT(m_nSourceID);
    VISIT(m_nAction);
    VISIT(m_nFirstFrame);
    VISIT(m_nLastFrame);
}

// CDATACSimTRANS: the text is stored before the ten key pairs, value before state.

void CDATACSimTRANS::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nSimID);
    VISIT(m_nValue);
    VISIT(m_nStateID);
    VISIT(m_strText);
    static const char* const names[10][2] = {
        {"m_aKeys[0].m_nValue", "m_aKeys[0].m_nState"}, {"m_aKeys[1].m_nValue", "m_aKeys[1].m_nState"},
        {"m_aKeys[2].m_nValue", "m_aKeys[2].m_nState"}, {"m_aKeys[3].m_nValue", "m_aKeys[3].m_nState"},
        {"m_aKeys[4].m_nValue", "m_aKeys[4].m_nState"}, {"m_aKeys[5].m_nValue", "m_aKeys[5].m_nState"},
        {"m_aKeys[6].m_nValue", "m_aKeys[6].m_nState"}, {"m_aKeys[7].m_nValue", "m_aKeys[7].m_nState"},
        {"m_aKeys[8].m_nValue", "m_aKeys[8].m_nState"}, {"m_aKeys[9].m_nValue", "m_aKeys[9].m_nState"},
    };
    for (std::size_t i = 0; i < m_aKeys.size(); ++i) {
        visitor.Field(names[i][0], m_aKeys[i].m_nValue);
        visitor.Field(names[i][1], m_aKeys[i].m_nState);
    }
}
