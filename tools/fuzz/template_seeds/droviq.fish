droviq
fish
<DqItem itemId="fish" model="dq_fish" itemClass="ClickableInGameItem" colliderSize="0.42 0.4 0.92" colliderCenter="0.0 0.0 -0.07"/>
