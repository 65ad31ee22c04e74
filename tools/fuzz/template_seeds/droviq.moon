droviq
moon
<DqItem itemId="moon" model="dq_moon" itemClass="ClickableInGameItem" colliderSize="0.9 0.22 0.9" colliderCenter="0.0 0.0 0.0"/>
