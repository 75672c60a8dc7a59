[Test1 Test Information]
Version=Vantor Ver 6.00
Test File Name=/bench/tests/PM.PLS
Pulse Type=POWER MAGNETICS CONTINUOUS
Status=Pass
Description=Continuous field\n\r
Comments=Coil checked\n\r
TimeElapsed=
Variation Count=2
[Test1 TEST PARAMETER DESCRIPTION]
Parameter 1=FIELD STRENGTH
Parameter 2=Frequency
[Test1 FIELD STRENGTH]
Parameter Type=NUMERIC
STATE_CurrentStateIndex=1
STATE_RunStateIndex=1
STATE_Number Of States=1
[Test1 FIELD STRENGTH STATE 1]
Name=FIELD STRENGTH
Operation Mode=0
Initial=30
Final=30
Step=0
Current=30
Min Value=1
Max Value=100
Number of Steps=1
Total Number of Steps=1
Minimum Step Value=1
Fail Value=
Operation Mode String=Static
Units=A/m
Run Value=30
Option Mode=0
IsFloat=False
[Test1 Frequency]
Parameter Type=NUMERIC
STATE_CurrentStateIndex=1
STATE_RunStateIndex=1
STATE_Number Of States=1
[Test1 Frequency STATE 1]
Name=Frequency
Operation Mode=0
Initial=50
Final=60
Step=1
Current=50
Min Value=15
Max Value=65
Number of Steps=1
Total Number of Steps=1
Minimum Step Value=.1
Fail Value=
Operation Mode String=Static
Units=Hz
Run Value=50
Option Mode=0
IsFloat=True
[Test1 General Parameter Information]
GenParameter Count=1
GenName#1=COIL TYPE
Value#1=Single turn
GenUnits#1=
Width#1= 0
InputType1=LIST_COMBO
MinValue1=
MaxValue1=
IsFloat1=0
[Test1 Special Parameter Information]
Coil_ID=7
CoilName=Loop 1m
Description=Single-turn loop, 1 m x 1 m
CoilFactor=0.87
MinFieldStrength=1
MaxContinuousFieldStrength=100
MaxBurstFieldStrength=1000
SwitchSetting=2
EstimatedImpedance=0.05
[Test1 Time Information]
TestDuration=5
TestDurationMode=1
StepDuration=1
StepDurationMode=1
StepDelay=0
StepDelayMode=0
InitialWarmup=0
InitialWarmupMode=0
PulseTime= 1
