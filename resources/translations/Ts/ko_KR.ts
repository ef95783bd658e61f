<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>레이아웃</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>비디오</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>필터</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>효과</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>키스톤 보정</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>초점</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>노이즈 감소</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>프로필</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>멤버십</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>가상 배경</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>FunctionController</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>WidgetDescription</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>noDeviceMsgWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>감지된 장치가 없습니다</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>오늘 다시 알리지 않음</translation>
    </message>
</context>
<context>
    <name>MessageDialogLarge</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>오늘 다시 알리지 않음</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>다른 해결 방법</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>다른 해결 방법</translation>
    </message>
</context>
<context>
    <name>DialogToast</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
<context>
    <name>DialogWindowsRect</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
<context>
    <name>LumiscopeV4</name>
    <message>
        <source>LAB_FIXED_MOVING_FRAME</source>
        <translation>프레임과 비디오 끌기</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>비디오만 끌기</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>창 모드</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>변형</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>소스 전환</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>캡처</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>네트워크 연결 이상</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>네트워크 연결과 설정이 제대로 작동하는지 확인하세요.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>서버 이상</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>현재 서버가 혼잡합니다. 잠시 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>새 프로필 추가</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>프로필 이름</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>이름 바꾸기</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>프로필 삭제</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>이 프로필을 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>보안 및 개인정보 보호가 활성화되지 않음</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Lumiscope 4를 사용하려면 보안 및 개인정보 보호를 켜야 합니다.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>{0} 사용률이 너무 높습니다</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} 사용률 {1}(으)로 시스템이 불안정해질 수 있습니다</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>다른 애플리케이션이 성능을 너무 많이 사용하고 있습니다. 종료하여 사용량을 줄이세요.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>오늘 다시 알리지 않음</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>이 단축키를 사용하려면 먼저 키스톤 보정 설정을 완료하세요.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>창 모드를 끝내려면</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>키를 누르거나 오른쪽 클릭하세요</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>소스 설정</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>소스 변경</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>소스 추가</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>소스 삭제</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>애플리케이션에서 소스를 "Lumiscope"로 설정하세요.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>오른쪽 클릭하여 새 소스를 만드세요.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>소스 설정</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>웹캠 해상도</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>프레임 속도(FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>입력 소스 선택</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>감지된 장치가 없습니다</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>카메라</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>모바일 장치</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>다음</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>연결 대기 중</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>1단계: PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>이 창을 [닫지 말고] 휴대폰이 연결될 때까지 [기다리세요]. 연결되면 창이 닫히고 휴대폰 화면이 Lumiscope에 표시됩니다.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>연결 대기 중…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>2단계: 휴대폰</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Play/App Store(Android / iOS)에서 Beamcast APP을 다운로드하세요.</translation>
    </message>
    <message>
        <source>LAB_Android</source>
        <translation>Android</translation>
    </message>
    <message>
        <source>LAB_iOS</source>
        <translation>iOS</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_2</source>
        <translation>2. [컴퓨터로 전송]을 켜서 휴대폰을 Lumiscope에 연결하세요.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>창 모드를 끝내려면</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>키를 누르거나 마우스 오른쪽 버튼을 클릭하세요</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>스크린샷 저장 경로</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>회전 및 뒤집기</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>왼쪽으로 90° 회전</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>오른쪽으로 90° 회전</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>좌우 반전</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>상하 반전</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>소스 설정</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>웹캠 해상도</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>프레임 속도(FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>일반</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>단축키</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>설정</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>입력한 단축키에 문자 키를 추가하세요.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>단축키를 입력하세요.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>이미 사용 중인 단축키입니다.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>이 단축키는 사용할 수 없습니다. 다른 키를 입력하세요.</translation>
    </message>
</context>
<context>
    <name>DialogKeyStoneDes</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_INSTRUCTION</source>
        <translation>키스톤 보정 안내</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>1단계. 보정할 대상으로 사각형을 끌어 놓으세요.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>2단계. 완료를 클릭하면 키스톤 보정이 실행됩니다.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>DownloadFileDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>다운로드 중</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>다운로드 중…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>네트워크 연결 이상</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>네트워크 연결과 설정이 제대로 작동하는지 확인하세요.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>다운로드 중</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>선택한 지역에 대해 구성된 다운로드 서버가 없습니다.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeA</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>자동</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeB</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BRIGHTNESS</source>
        <translation>밝기</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>대비</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>색조</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>선명도</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>채도</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>역광 보정</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>노출</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>게인</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>감마</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>조리개</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>화이트 밸런스</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeC</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BRIGHTNESS</source>
        <translation>밝기</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>컬러</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>저조도 보정</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeD</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BRIGHTNESS</source>
        <translation>밝기</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>깜박임 방지</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>끄기</translation>
    </message>
</context>
<context>
    <name>PropertycelltypeMirrorRotate</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>회전 및 뒤집기</translation>
    </message>
</context>
<context>
    <name>WidgetAboutSettingHotKeyPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>단축키</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>다음 기능은 키보드나 마우스 버튼으로 빠르게 실행할 수 있습니다.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>설정 단계:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. 확인란이나 기능 이름을 클릭하여 원하는 기능을 선택하세요.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. 선택한 기능에 지정할 키를 누르세요.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. 원래 설정으로 돌아가려면 오른쪽의 실행 취소 버튼을 클릭하세요.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>단축키는 다른 소프트웨어에서 지원되지 않습니다.</translation>
    </message>
</context>
<context>
    <name>WidgetAboutSettingNormalPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LANGUAGE</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>중국 (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>체코 (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>프랑스 (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>독일 (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>이탈리아 (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>일본 (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>네덜란드 (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>폴란드 (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>러시아 (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>대한민국 / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>스페인 (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>대만 (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>태국 (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>비디오 공유 해상도</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>다른 비디오 애플리케이션에 표시될 해상도를 선택하세요.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>스크린샷 저장 경로</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>변경</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>모양</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>다크 모드</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>라이트 모드</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>이미지 표시 기술</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD 또는 NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>마이크 AI 노이즈 감소</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>소프트웨어 버전</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>사용자 경험 개선 프로그램</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Lumiscope 개선을 위해 익명 사용 데이터를 공유하는 데 동의합니다.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>개인정보 처리방침</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. All rights reserved.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>펌웨어 버전</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>초점</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>초점 모드</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>수동 초점</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>자동 초점</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>초점 거리</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>다시 초점 맞추기</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>고정 초점</translation>
    </message>
</context>
<context>
    <name>WidgetFace2dItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>WidgetFilterEffect</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>필터</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>매끄럽게</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>피부 톤</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>비교</translation>
    </message>
</context>
<context>
    <name>WidgetKeystoneCorrection</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>키스톤 보정</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>켜면 ePTZ가 꺼집니다.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>자동 키스톤 보정</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>세로</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>가로</translation>
    </message>
</context>
<context>
    <name>WidgetKeystoneCorrectionV2</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>키스톤 보정</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>켜면 ePTZ가 꺼집니다.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>보정 모드</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>수동</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>대상이 자동으로 감지됩니다.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>대상이 감지되었습니다.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>대상을 감지할 수 없습니다. 카메라를 조정한 후 새로 고치세요.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>보정할 대상으로 프레임을 끌어 놓으세요.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>화면 비율</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>기본값</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>문서(세로)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>문서(가로)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>사용자 지정</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>가로</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>세로</translation>
    </message>
</context>
<context>
    <name>WidgetPipComposing</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>레이아웃</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
</context>
<context>
    <name>WidgetProfileItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>이름 바꾸기</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>프로필 복사</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>프로필 삭제</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>라이브 방송</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>영상 통화</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>화상 회의</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>컴퓨터로 전송</translation>
    </message>
</context>
<context>
    <name>WidgetProfileSetting</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_PLUGIN_PROFILE</source>
        <translation>프로필</translation>
    </message>
</context>
<context>
    <name>WidgetProperty</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>비디오</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>기본</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>고급</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>노이즈 감소</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>노이즈 감소 수준</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>낮음</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>보통</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>높음</translation>
    </message>
</context>
<context>
    <name>widgetFace2D</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>효과</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>순식간에 캐릭터로 변신해 보세요. 지금 효과 파일을 다운로드하세요.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>얼굴 효과에는 얼굴 랜드마크 모델이 필요하지만 이 컴퓨터에 설치되어 있지 않습니다. libdlib-data 패키지를 설치한 후 이 패널을 다시 여십시오.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>서버 선택</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>글로벌 서버</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>중국 서버</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>지금 다운로드</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
</context>
<context>
    <name>widgetHotkeyItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_1</source>
        <translation>ePTZ 가상 카메라 장면 1로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>ePTZ 가상 카메라 장면 2로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>ePTZ 가상 카메라 장면 3으로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>ePTZ 가상 카메라 장면 4로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>ePTZ 가상 카메라 장면 5로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>ePTZ 가상 카메라 장면 6으로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>ePTZ 가상 카메라 장면 7로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>ePTZ 가상 카메라 장면 8로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>ePTZ 가상 카메라 장면 9로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>ePTZ 가상 카메라 장면 10으로 전환</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>AI 노이즈 감소 켜기/끄기</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>이미지 필터 켜기/끄기</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>이미지 효과 켜기/끄기</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>ePTZ 켜기/끄기</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>키스톤 보정 켜기/끄기</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>자동 초점 켜기/끄기</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>가상 배경</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>가상 배경에 오신 것을 환영합니다</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Lumiscope 리소스의 models 폴더에 사람을 배경과 분리하는 모델이 필요합니다. Lumiscope를 다시 설치하거나 모델을 해당 폴더에 다운로드한 다음 새로 고침을 클릭하세요.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>모델을 읽을 수 없습니다. 파일이 완전하고 읽을 수 있는지 확인하세요.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>다운로드</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>감지 중…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>배경을 투명하게 하려면 타사 소프트웨어에서 ARGB 형식을 켜야 합니다.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>배경</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>투명</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>색상</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>흐림</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>선택</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>색상</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>흐림</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>강도</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>동물</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>귀여움</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>기타</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>수줍음</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>고양이</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>토끼</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>수염</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>가면</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>생쥐</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>리본</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>악마</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>검은 고양이</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>큰 머리</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>모자</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>아기 돼지</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>파이프</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>뱀파이어</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>화남</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>강아지</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>왕관</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>화관</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>멤버십</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>계정</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>로그아웃</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Tessaline 멤버십 로그인</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>회원은 설정을 유지하고 최신 효과를 가장 먼저 받습니다.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>계정</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>이메일 입력</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>형식 오류</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>비밀번호를 잊으셨나요?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>6자 이상</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>로그인 상태 유지</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>다른 방법으로 로그인</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>아직 회원이 아니신가요?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>지금 가입</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>지금 체험</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>길이가 부족합니다</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>계정 또는 비밀번호가 잘못되었습니다</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>네트워크 또는 서버 응답 없음</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>이 설치에는 로그인이 구성되어 있지 않습니다</translation>
    </message>
</context>
<context>
    <name>widgetEptz</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>기본값 복원</translation>
    </message>
</context>
<context>
    <name>widgetEptzPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>켜면 키스톤 보정이 꺼집니다.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>프레이밍</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>수동</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>모두에 맞추기</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>말하는 사람에 맞추기</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>사용자 지정 ePTZ 가상 카메라</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>미리 보기 새로 고침</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>AI 프레이밍에는 AI 모델이 필요합니다. 지금 모델 파일을 다운로드하세요.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>서버 선택</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>글로벌 서버</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>중국 서버</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>지금 다운로드</translation>
    </message>
</context>
<context>
    <name>eptzItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ETPZ_SCENE</source>
        <translation>장면</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>없음</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>1단계. 용도 선택</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>2단계. 비디오 소스 선택</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>라이브 방송</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>영상 통화</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>화상 회의</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>컴퓨터로 전송</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>다음</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>레이아웃</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>소스</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>없음</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>뒤로</translation>
    </message>
</context>
</TS>
